// The settings page's HTTP server (http::Server) as serve runs it: its limits, over TLS when a
// certificate is given, bound to the address serve listens at before it runs, and its failures
// told as the host's. Made, bound and run on the command's thread; stop from any thread.
#pragma once

#include <cstddef>

#include "host/serve/ListenAddress.h"
#include "host/serve/http/Server.h"

namespace cs2host::serve {

class WebServer {
public:
    // Connections kept at once, at most: within half of the files the process may open
    // (raised to what it may raise them to), the other half left to the store and the rest.
    static constexpr std::size_t kMostConnections = 4096;

    // What the server holds each client to, but for the connections it keeps, which depend on
    // the files the process may open.
    static http::Limits clientLimits() { return http::Limits{}; }

    // HostError (Failure) when the certificate or key cannot be used.
    explicit WebServer(const http::TlsFiles& tls);

    // Binds to address; the port bound (a free one for port 0). HostError (Failure) when the
    // address cannot be bound.
    int bind(const ListenAddress& address);
    // Serves site until stop.
    void run(const http::Site& site) { mServer.run(site); }
    void stop() { mServer.stop(); }

    // Whether localhost at the port bound reaches this server alone; after bind.
    bool localhostIsOurs() const noexcept { return mServer.localhostIsOurs(); }

private:
    http::Server mServer;
};

}  // namespace cs2host::serve
