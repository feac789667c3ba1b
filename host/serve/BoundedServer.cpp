#include "host/serve/BoundedServer.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/serve/HeldPlace.h"
#include "host/serve/HttpPolicy.h"
#include "host/serve/PeerGroup.h"
#include "host/serve/Replies.h"
#include "host/serve/RequestFrame.h"
#include "host/serve/RequestStream.h"

namespace cs2host::serve {

namespace {

using Kind = RequestFrame::Kind;

// The answers given here, before the library reads the request: their reason, and when to
// send the request again (none: not as it is).
struct EarlyStatus {
    int status;
    const char* reason;
    const char* retryAfter;
};
// clang-format off
constexpr EarlyStatus kEarlyStatuses[] = {
    {400, "Bad Request", nullptr},
    {401, "Unauthorized", nullptr},
    {431, "Request Header Fields Too Large", nullptr},
    {503, "Service Unavailable", "1"},
};
// clang-format on
constexpr const char* kBusy = "the server is taking in other large requests: send this one again in a moment";
constexpr const char* kLargeNeedsSession = "a request larger than 64 KiB is taken only from a page logged in";
constexpr std::string_view kLineEnd = "\r\n";
// How long a connection's thread waits for its client's next request before the connection
// goes to wait in the room: long enough for the next in a run of them, short enough that
// clients sending nothing cannot keep the threads.
constexpr std::chrono::milliseconds kBriefly{2};
// What a client that holds its body back until it is asked for is told once the head is taken.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The values of the Cookie lines of head (the request line and the header lines).
std::vector<std::string> cookieHeaders(std::string_view head) {
    constexpr std::string_view kName = "cookie:";
    std::vector<std::string> values;
    for (std::size_t start = head.find(kLineEnd); start != std::string_view::npos;) {
        start += kLineEnd.size();
        const std::size_t end = std::min(head.find(kLineEnd, start), head.size());
        const std::string_view line = head.substr(start, end - start);
        if (line.size() >= kName.size() &&
            std::equal(kName.begin(), kName.end(), line.begin(), [](char wanted, char given) {
                return wanted == std::tolower(static_cast<unsigned char>(given));
            }))
            values.emplace_back(line.substr(kName.size()));
        start = end < head.size() ? end : std::string_view::npos;
    }
    return values;
}

// The answer to a request refused here, as the library would read on: as the page's own
// refusals are, with their headers and a JSON message, and the connection's end.
std::string earlyAnswer(const HttpRefusal& refusal) {
    const EarlyStatus& early = *std::find_if(std::begin(kEarlyStatuses), std::end(kEarlyStatuses),
                                             [&](const EarlyStatus& known) { return known.status == refusal.status; });
    httplib::Response response;
    response.headers = HttpPolicy::responseHeaders();
    if (early.retryAfter != nullptr) response.set_header("Retry-After", early.retryAfter);
    refuse(response, refusal.status, refusal.message);
    std::string answer = "HTTP/1.1 " + std::to_string(refusal.status) + ' ' + early.reason + "\r\n";
    for (const auto& [name, value] : response.headers) answer += name + ": " + value + "\r\n";
    return answer + "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
           response.body;
}

}  // namespace

// A connection between its requests and while one comes: what it received, where the request
// ends, the place a large one took, how many it answered, when the one it waits for is due.
struct BoundedServer::Served {
    Served(int socket, SSL_CTX* tls, const StopSignal& stop, std::atomic<std::size_t>& largeRequests)
        : connection(socket, tls, stop), peer(peerGroup(socket)), framer(HttpPolicy::kLimits), large(largeRequests) {}

    Connection connection;
    const std::string peer;
    std::string received;
    RequestFramer framer;
    HeldPlace large;
    std::size_t answered = 0;
    Clock::time_point deadline = Clock::now() + kRequestTime;
    bool open = false;       // its handshake done
    bool finished = false;   // answered, what it still sends dropped
    bool continued = false;  // told to send the body its request's head holds back
};

BoundedServer::BoundedServer(TlsContext tls, const StopSignal& stop, std::size_t threads, std::size_t waiting)
    : mTls(std::move(tls)), mStop(stop) {
    new_task_queue = [this, threads, waiting] {
        auto* made = new ConnectionThreads(threads, waiting);
        mThreads = made;
        return made;
    };
    set_keep_alive_timeout(kQuietest.count());
    set_keep_alive_max_count(kRequestsPerConnection);
    set_payload_max_length(HttpPolicy::kLimits.body);
}

bool BoundedServer::process_and_close_socket(socket_t socket) {
    advance(std::make_shared<Served>(socket, mTls.get(), mStop, mLargeRequests));
    return true;
}

bool BoundedServer::admitsLarge(std::string_view received) const {
    if (!mLargeRequestGate) return true;
    return mLargeRequestGate(cookieHeaders(received.substr(0, received.find("\r\n\r\n"))));
}

void BoundedServer::waitFor(const std::shared_ptr<Served>& served, Clock::time_point until) {
    // What a connection waiting keeps is what it received of its next request, if anything.
    if (served->received.empty()) std::string().swap(served->received);
    mThreads.load()->park(served->connection.socket(), served->peer, served->connection.waitingFor(), until,
                          [this, served] { advance(served); });
}

void BoundedServer::finish(const std::shared_ptr<Served>& served) {
    if (!served->finished) {
        served->finished = true;
        served->connection.endSending();
    }
    if (Clock::now() < served->deadline && served->connection.dropReceived() == Connection::Progress::Waits)
        waitFor(served, served->deadline);
}

void BoundedServer::advance(const std::shared_ptr<Served>& served) {
    using Progress = Connection::Progress;
    if (served->finished) return finish(served);
    Connection& connection = served->connection;
    std::string& received = served->received;
    if (!served->open) {
        switch (connection.handshake()) {
            case Progress::Failed:
                return;
            case Progress::Waits:
                return waitFor(served, served->deadline);
            case Progress::Done:
                served->open = true;
        }
    }
    while (!mStop.raised()) {
        const RequestFrame frame = served->framer.frame(received);
        if (frame.length > kSmallRequest && !served->large.held() && !admitsLarge(received)) {
            connection.send(earlyAnswer(HttpRefusal{401, kLargeNeedsSession}));
            return finish(served);
        }
        if (frame.length > kSmallRequest && !served->large.hold(kLargeRequestsAtOnce)) {
            connection.send(earlyAnswer(HttpRefusal{503, kBusy}));
            return finish(served);
        }
        if (frame.kind == Kind::Partial && frame.length > 0 && served->framer.expectsContinue() && !served->continued) {
            served->continued = true;
            if (!connection.send(kContinue)) return;
        }
        if (frame.kind == Kind::Partial) {
            switch (connection.receive(received)) {
                case Progress::Failed:
                    return;
                case Progress::Waits:
                    // A client at work sends its next request at once: it is read on this
                    // thread, and only one that does not waits in the room. Once a request
                    // has begun, each wait for more is in the room, so that a client sending
                    // it byte by byte holds no thread between them.
                    if (received.empty() && connection.readyWithin(kBriefly)) continue;
                    return waitFor(served, std::min(served->deadline, Clock::now() + kQuietest));
                case Progress::Done:
                    continue;
            }
        }
        if (frame.kind == Kind::HeaderLineTooLong || frame.kind == Kind::HeaderTooLarge ||
            frame.kind == Kind::BadHeaderLine) {
            connection.send(earlyAnswer(HttpPolicy::headRefusal(frame.kind)));
            return finish(served);
        }
        // Any other frame goes to the library, which refuses what it must; one whose body is
        // not read (or whose head was cut short) ends the connection, as the rest of it is
        // no request.
        const bool whole = frame.kind == Kind::Whole;
        const bool last = !whole || ++served->answered == kRequestsPerConnection || mStop.raised();
        RequestStream stream(connection, std::string_view(received).substr(0, frame.length));
        bool closed = false;
        if (!process_request(stream, last, closed, {})) return;
        if (!whole) return finish(served);
        // What the client sent after the last request answered is dropped, not left unread:
        // a close with it unread would reset the connection, and lose the answers on their way.
        if (closed || last) return finish(served);
        received.erase(0, frame.length);
        // What a large request took goes with it.
        if (received.capacity() > kSmallRequest) received.shrink_to_fit();
        served->large.release();
        served->framer.next();
        served->continued = false;
        served->deadline = Clock::now() + kRequestTime;
    }
}

}  // namespace cs2host::serve
