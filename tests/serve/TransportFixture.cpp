/*
 * Gives the transport tests both ends of a connection: a client on a bare socket, which sends
 * bytes exactly as written and gathers what comes back, and a real server on a loopback port with
 * a few small routes. serve() fills the site, binds the port and then runs the server on a thread
 * of its own, while the test talks to it from the test's thread. TearDown() stops that thread. The
 * /events route reports back through a promise how its stream ended.
 */
#include "TransportFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace cs2test {

namespace {

constexpr const char* kText = "text/plain";

// The address must be dotted IPv4 text. Port 0 leaves the choice of port to the system.
sockaddr_in loopback(const std::string& address, int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    return at;
}

// True means that recv() will not block, which also holds when the peer has closed or the
// connection has failed; callers tell these apart by what recv() returns.
bool readable(int socket, std::chrono::milliseconds wait) {
    pollfd watched{socket, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(wait.count())) == 1;
}

}  // namespace

RawClient::RawClient(int port, const std::string& source) : mSocket(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in from = loopback(source, 0);
    const sockaddr_in to = loopback("127.0.0.1", port);
    if (::bind(mSocket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(mSocket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        throw std::runtime_error("cannot connect to the server under test");
}

RawClient::~RawClient() { ::close(mSocket); }

bool RawClient::send(const std::string& bytes) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed could end the test
    // program with SIGPIPE instead of returning false.
    return ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string RawClient::readSome(std::size_t most, std::chrono::milliseconds wait) {
    std::string got(most, '\0');
    if (!readable(mSocket, wait)) return {};
    const ssize_t count = ::recv(mSocket, got.data(), most, 0);
    // A closed or failed connection gives an empty string, just as silence does; closedByServer()
    // tells the two apart.
    got.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    received += got;
    return got;
}

bool RawClient::readUntilClosed(std::chrono::milliseconds quiet) {
    char buffer[16 * 1024];
    // The quiet time starts anew with each piece, so it bounds a pause and not the whole read.
    while (readable(mSocket, quiet)) {
        const ssize_t count = ::recv(mSocket, buffer, sizeof buffer, 0);
        if (count <= 0) return true;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return false;
}

bool RawClient::closedByServer() {
    char byte = 0;
    // Peeking leaves the byte for the next read. While unread bytes are waiting the answer is
    // false, even if the server has closed behind them.
    return readable(mSocket, 0ms) && ::recv(mSocket, &byte, 1, MSG_PEEK) <= 0;
}

int statusOf(const std::string& bytes) {
    // "HTTP/1.1 " takes 9 bytes and the status 3 more, hence at least 12; anything else gives 0.
    if (bytes.rfind("HTTP/1.1 ", 0) != 0 || bytes.size() < 12) return 0;
    return std::stoi(bytes.substr(9, 3));
}

std::string bodyOf(const std::string& bytes) {
    const std::size_t end = bytes.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

// Times well under a second let a test wait past a deadline. One address may hold 3 of the 6
// connections, so it meets its own bound before the total.
http::Limits TransportTest::testLimits() {
    http::Limits limits;
    limits.line = 64;
    limits.header = 256;
    limits.body = 100;
    limits.smallBody = 100;
    limits.request = 800ms;
    limits.idle = 400ms;
    limits.write = 400ms;
    limits.handshake = 400ms;
    limits.connections = 6;
    limits.connectionsPerAddress = 3;
    limits.threads = 2;
    limits.streams = 2;
    return limits;
}

void TransportTest::serve(const http::Limits& limits, const http::TlsFiles& tls) {
    mSite.refusal = [](http::Answer& answer, int status, const std::string& message) {
        answer.status = status;
        answer.content(message, kText);
    };
    mSite.routes.add("GET", "/hello",
                     [](const http::Request&, http::Answer& answer) { answer.content("hello", kText); });
    mSite.routes.add("GET", "/peer",
                     [](const http::Request& request, http::Answer& answer) { answer.content(request.peer, kText); });
    mSite.routes.add("POST", "/size", [](const http::Request& request, http::Answer& answer) {
        answer.content(std::to_string(request.body.size()), kText);
    });
    const auto large = std::make_shared<const std::string>(kLargeAnswer, 'x');
    mSite.routes.add("GET", "/large",
                     [large](const http::Request&, http::Answer& answer) { answer.content(large, kText); });
    // Pushes one event, then waits, without writing, until it learns the client has gone.
    mSite.routes.add("GET", "/events", [this](const http::Request&, http::Answer& answer) {
        // The promise can be set only once, so a test may ask for /events once.
        answer.stream = [this](http::EventStream& stream) {
            bool gone = !stream.send("event: first\ndata: {}\n\n");
            // Ends the loop even if the client's going is never noticed; the promise then gets
            // false.
            const auto until = Clock::now() + 10s;
            while (!gone && Clock::now() < until) {
                gone = !stream.open();
                std::this_thread::sleep_for(10ms);
            }
            mStreamEnd.set_value(gone);
        };
    });
    mServer = std::make_unique<http::Server>(limits, tls);
    // The port is bound before the thread starts, so clients can connect as soon as serve()
    // returns.
    mPort = mServer->listen("127.0.0.1", 0);
    mRunning = std::thread([this] { mServer->run(mSite); });
}

void TransportTest::TearDown() {
    if (!mServer) return;
    // run() has to be told to end before the join, and the join must come before the thread object
    // is destroyed, which would otherwise terminate the program.
    mServer->stop();
    mRunning.join();
}

}  // namespace cs2test
