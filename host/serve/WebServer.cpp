#include "host/serve/WebServer.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

#include "host/ExitCode.h"

namespace cs2host::serve {

namespace {

// Connections the system holds while the server is busy, up to its own most (somaxconn):
// the library's five would leave the rest of a burst to retry after a second or more.
constexpr int kWaitingConnections = SOMAXCONN;
constexpr std::size_t kFewestWaiting = 64;

// kMostWaiting, or half the files the process may open where that is fewer, once it may open
// as many as it may raise its limit to.
std::size_t waitingPlaces() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return kFewestWaiting;
    const rlim_t wanted = 2 * WebServer::kMostWaiting;
    if (files.rlim_cur < wanted && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return std::clamp<std::size_t>(files.rlim_cur / 2, kFewestWaiting, WebServer::kMostWaiting);
}

}  // namespace

WebServer::WebServer(const TlsFiles& tls) : mServer(makeTlsContext(tls), mStop, kThreads, waitingPlaces()) {
    mServer.set_tcp_nodelay(true);
    // The address again at once after a restart, where connections of the last run linger;
    // but not shared with a second server, as the library's SO_REUSEPORT would: a page would
    // come from either at random.
    mServer.set_socket_options([this](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        mListening = socket;
    });
}

int WebServer::bind(const ListenAddress& address) {
    const int port = address.port == 0 ? mServer.bind_to_any_port(address.host)
                                       : (mServer.bind_to_port(address.host, address.port) ? address.port : -1);
    if (port < 0)
        throw HostError(Failure, "cannot listen at " + authority(address.host, address.port) +
                                     " (in use, or not an address of this machine)");
    ::listen(mListening, kWaitingConnections);
    mTwin.emplace(mListening);
    return port;
}

void WebServer::run() { mServer.listen_after_bind(); }

void WebServer::stop() {
    mStop.raise();
    mServer.stop();
}

}  // namespace cs2host::serve
