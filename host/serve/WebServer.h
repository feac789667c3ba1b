// The settings page's HTTP server (cpp-httplib): over TLS when a certificate is given (TLS 1.2
// at least), with bounded requests (body, header line, read and write timeouts), a pool of
// threads of its own, bound to one address before it runs. Made, bound and run on the
// command's thread; stop may be called from any thread.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "host/serve/ListenAddress.h"

namespace cs2host::serve {

struct TlsFiles {
    std::string certificate;  // empty: plain HTTP
    std::string key;
};

class WebServer {
public:
    static constexpr std::size_t kThreads = 16;

    // HostError (Failure) when the certificate or key cannot be used.
    explicit WebServer(const TlsFiles& tls);

    // Binds to address; the port bound (a free one for port 0). HostError (Failure) when the
    // address cannot be bound.
    int bind(const ListenAddress& address);
    // Serves until stop.
    void run();
    void stop();

    httplib::Server& server() noexcept { return *mServer; }

private:
    std::unique_ptr<httplib::Server> mServer;
};

}  // namespace cs2host::serve
