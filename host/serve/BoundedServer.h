// The library's server with connections of its own, so that no client holds a thread while the
// server waits for it, nor makes the server keep more than the limits, nor holds up its stop.
// Made before it runs; a connection on a thread of the server's while it is served, in the
// waiting room while it waits for its client.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/serve/Clock.h"
#include "host/serve/Connection.h"
#include "host/serve/ConnectionThreads.h"
#include "host/serve/StopSignal.h"
#include "host/serve/TlsContext.h"

namespace cs2host::serve {

// Each request is received whole, head and body, before the library reads it, from memory:
// within kRequestTime of the moment the server waits for it (a keep-alive wait included),
// else the connection closes unanswered; its head held to its limits as it comes. A stream of
// live changes is an answer, not a request being read: no deadline cuts it. Every wait ends
// when the server stops. Between what a client sends, its connection waits on no thread.
class BoundedServer : public httplib::Server {
public:
    static constexpr std::chrono::seconds kRequestTime{10};
    // The longest a client may send nothing: between two requests, and within one.
    static constexpr std::chrono::seconds kQuietest{5};
    static constexpr std::size_t kRequestsPerConnection = 100;
    // The body of a larger request is held several times over (received, the library's copy,
    // the parsed document): at most kLargeRequestsAtOnce such requests are received or served
    // at once, one more is refused (503) before its body is read.
    static constexpr std::size_t kSmallRequest = 64 * 1024;
    static constexpr std::size_t kLargeRequestsAtOnce = 8;

    // tls: null for plain HTTP. stop outlives the server. threads: connections served at once;
    // waiting: connections kept at once while they wait for their clients.
    BoundedServer(TlsContext tls, const StopSignal& stop, std::size_t threads, std::size_t waiting);

    // Whether a request may send a large body, from the values of its Cookie headers: a
    // request it refuses is answered 401 before its body is read and takes no place, so that
    // clients not logged in cannot keep the places from those who are. Set before run.
    using LargeRequestGate = std::function<bool(const std::vector<std::string>& cookieHeaders)>;
    void admitLargeRequests(LargeRequestGate gate) { mLargeRequestGate = std::move(gate); }

private:
    // The library's own reading of a connection, replaced: it knows no deadline for a
    // request, and reads a header line or a refused body however long it goes on. Its one
    // hook on an accepted socket is this virtual; the library's process_request still parses,
    // routes and answers each request, from a stream of ours. (A watchdog that shut late
    // sockets down would cut their requests, but leave the library to read any line whole.)
    bool process_and_close_socket(socket_t socket) override;
    struct Served;
    // Takes served on as far as what its client sent allows: answers each whole request, and
    // leaves the connection to wait where it waits for more, until it is to close.
    void advance(const std::shared_ptr<Served>& served);
    // Ends served after its last answer (one given before its request was read whole among
    // them): sends nothing more, and drops what the client still sends until it closes or the
    // request's time is up, so that the answers reach the client, which would lose them to a
    // reset if the connection closed with anything unread.
    void finish(const std::shared_ptr<Served>& served);
    // Leaves served to wait for its socket until until, then to go on where it stopped.
    void waitFor(const std::shared_ptr<Served>& served, Clock::time_point until);

    // Whether the request whose head received begins with may send a large body.
    bool admitsLarge(std::string_view received) const;

    LargeRequestGate mLargeRequestGate;
    // The server's threads while it runs: made by the library when it starts.
    std::atomic<ConnectionThreads*> mThreads{nullptr};
    const TlsContext mTls;
    const StopSignal& mStop;
    std::atomic<std::size_t> mLargeRequests{0};
};

}  // namespace cs2host::serve
