// The settings page's HTTP server (cpp-httplib, its requests bounded by BoundedServer): over
// TLS when a certificate is given (TLS 1.2 at least), bound to one address before it runs.
// Made, bound and run on the command's thread; stop from any thread, which ends every wait.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>

#include "host/serve/BoundedServer.h"
#include "host/serve/ListenAddress.h"
#include "host/serve/LoopbackTwin.h"
#include "host/serve/StopSignal.h"
#include "host/serve/TlsContext.h"

namespace cs2host::serve {

class WebServer {
public:
    // Connections served at once; more wait for one of them to end. Each takes a thread only
    // while it is served, and a slow one only until its request's deadline, so that many
    // slow clients still leave threads for the page's own connections and its live stream.
    static constexpr std::size_t kThreads = 128;
    // Connections kept at once while they wait for their clients, at most: within half of the
    // files the process may open (raised to what it may raise them to), the other half left
    // to the connections served, the store and the rest.
    static constexpr std::size_t kMostWaiting = 4096;

    // HostError (Failure) when the certificate or key cannot be used.
    explicit WebServer(const TlsFiles& tls);

    // Binds to address; the port bound (a free one for port 0). HostError (Failure) when the
    // address cannot be bound.
    int bind(const ListenAddress& address);
    // Serves until stop.
    void run();
    void stop();

    BoundedServer& server() noexcept { return mServer; }
    // Whether localhost at the port bound reaches this server alone (LoopbackTwin); after bind.
    bool localhostIsOurs() const noexcept { return mTwin && mTwin->localhostIsOurs(); }

private:
    StopSignal mStop;
    BoundedServer mServer;
    int mListening = -1;  // the socket bound last
    std::optional<LoopbackTwin> mTwin;
};

}  // namespace cs2host::serve
