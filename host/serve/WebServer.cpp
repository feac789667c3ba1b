/*
 * Sets up an httplib server, plain or TLS, and passes bind, run and stop on to it. The constructor
 * picks the kind and sets the limits, bind claims the port, and run then serves on it, so bind has
 * to come before run.
 */
#include "host/serve/WebServer.h"

#include <openssl/ssl.h>

#include "host/ExitCode.h"
#include "host/Failures.h"
#include "host/serve/HttpPolicy.h"

namespace cs2host::serve {

namespace {

constexpr std::chrono::seconds kReadTimeout{5};
constexpr std::chrono::seconds kWriteTimeout{5};
// An open connection holds one of the kThreads pool threads, so this bounds how long an idle
// client keeps one.
constexpr std::chrono::seconds kKeepAliveTimeout{5};
constexpr std::size_t kRequestsPerConnection = 100;

std::unique_ptr<httplib::Server> serverFor(const TlsFiles& tls) {
    if (tls.certificate.empty()) return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.key.c_str());
    // The SSLServer constructor reports a bad certificate or key through is_valid, not by
    // throwing.
    if (!server->is_valid())
        throw HostError(Failure, "cannot serve over TLS with the certificate " + quoted(tls.certificate) +
                                     " and the key " + quoted(tls.key) + ": unreadable, not PEM, or not a pair");
    SSL_CTX_set_min_proto_version(server->ssl_context(), TLS1_2_VERSION);
    return server;
}

}  // namespace

WebServer::WebServer(const TlsFiles& tls) : mServer(serverFor(tls)) {
    mServer->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    mServer->set_payload_max_length(HttpPolicy::kLargestBody);
    mServer->set_read_timeout(kReadTimeout);
    mServer->set_write_timeout(kWriteTimeout);
    mServer->set_keep_alive_timeout(kKeepAliveTimeout.count());
    mServer->set_keep_alive_max_count(kRequestsPerConnection);
    mServer->set_tcp_nodelay(true);
}

int WebServer::bind(const ListenAddress& address) {
    // Port 0 yields the port the system chose; 8080 yields 8080 if bound. Either way a failure
    // comes out as -1.
    const int port = address.port == 0 ? mServer->bind_to_any_port(address.host)
                                       : (mServer->bind_to_port(address.host, address.port) ? address.port : -1);
    if (port < 0)
        throw HostError(Failure, "cannot listen at " + authority(address.host, address.port) +
                                     " (in use, or not an address of this machine)");
    return port;
}

void WebServer::run() { mServer->listen_after_bind(); }

void WebServer::stop() { mServer->stop(); }

}  // namespace cs2host::serve
