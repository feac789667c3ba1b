// The settings page's HTTP server, Boost.Beast over Boost.Asio: listens at one or more
// addresses, in plain HTTP or over TLS (1.2 at least), and serves a site until stopped, each
// client held to the limits, reads and writes asynchronous on a few threads, so that a client
// that waits or sends slowly holds none. Made, bound and run on one thread; stop from any.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "host/serve/http/Limits.h"
#include "host/serve/http/Site.h"

namespace cs2host::serve::http {

struct TlsFiles {
    std::string certificate;  // empty: plain HTTP
    std::string key;
};

// The certificate or key cannot be used, or an address cannot be listened at.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Server {
public:
    // SetupError where tls names a certificate and key that cannot be used.
    Server(const Limits& limits, const TlsFiles& tls);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens at host (an address or a name) and port (0: a free one): SO_REUSEADDR, never a
    // port shared with another server, the system's longest backlog. Where host is 127.0.0.1
    // or ::1, also holds the other of the two at the port, bound and not listening, so that
    // localhost reaches this server alone. The port; SetupError where it cannot listen.
    int listen(const std::string& host, int port);
    // Whether localhost at the port of the last listen reaches this server alone: it listens
    // at a loopback address and holds its twin, or the system has none.
    bool localhostIsOurs() const noexcept;

    // Serves site until stop; every connection is closed and every thread ended on return.
    void run(const Site& site);
    // Ends run at once, whatever clients send, or makes it return at once where it has not
    // begun.
    void stop();

private:
    struct Inside;
    std::unique_ptr<Inside> mInside;
};

}  // namespace cs2host::serve::http
