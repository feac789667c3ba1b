/*
 * Sizes the HTTP server by the process's open-file limit while it is constructed, and rethrows its
 * setup errors as host errors that name the certificate, key or address concerned.
 */
#include "host/serve/WebServer.h"

#include <sys/resource.h>

#include <algorithm>

#include "host/ExitCode.h"
#include "host/Failures.h"

namespace cs2host::serve {

namespace {

constexpr std::size_t kFewestConnections = 64;

// kMostConnections, or half the files the process may open where that is fewer, once it may
// open as many as it may raise its limit to.
std::size_t connectionPlaces() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return kFewestConnections;
    const rlim_t wanted = 2 * WebServer::kMostConnections;
    if (files.rlim_cur < wanted && files.rlim_cur < files.rlim_max) {
        // The raise stops at the hard limit. The limit is read again afterwards, so a refused
        // raise leaves the old number to count with.
        files.rlim_cur = std::min(wanted, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    // A limit of 1024 files gives 512 places; 100 would give 50, which becomes 64; 8192 or more
    // give 4096.
    return std::clamp<std::size_t>(files.rlim_cur / 2, kFewestConnections, WebServer::kMostConnections);
}

http::Limits limits() {
    http::Limits limits = WebServer::clientLimits();
    limits.connections = connectionPlaces();
    // Equal to the total, so one address alone may hold every place.
    limits.connectionsPerAddress = limits.connections;
    return limits;
}

}  // namespace

WebServer::WebServer(const http::TlsFiles& tls) try : mServer(limits(), tls) {
} catch (const http::SetupError&) {
    throw HostError(Failure, "cannot serve over TLS with the certificate " + quoted(tls.certificate) + " and the key " +
                                 quoted(tls.key) + ": unreadable, not PEM, or not a pair");
}

int WebServer::bind(const ListenAddress& address) {
    try {
        return mServer.listen(address.host, address.port);
    } catch (const http::SetupError&) {
        throw HostError(Failure, "cannot listen at " + authority(address.host, address.port) +
                                     " (in use, or not an address of this machine)");
    }
}

}  // namespace cs2host::serve
