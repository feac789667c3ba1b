#include "host/serve/WebServer.h"

#include "host/ExitCode.h"
#include "host/serve/ConnectionThreads.h"

namespace cs2host::serve {

WebServer::WebServer(const TlsFiles& tls) : mServer(makeTlsContext(tls), mStop) {
    mServer.new_task_queue = [] { return new ConnectionThreads(kThreads); };
    mServer.set_tcp_nodelay(true);
}

int WebServer::bind(const ListenAddress& address) {
    const int port = address.port == 0 ? mServer.bind_to_any_port(address.host)
                                       : (mServer.bind_to_port(address.host, address.port) ? address.port : -1);
    if (port < 0)
        throw HostError(Failure, "cannot listen at " + authority(address.host, address.port) +
                                     " (in use, or not an address of this machine)");
    return port;
}

void WebServer::run() { mServer.listen_after_bind(); }

void WebServer::stop() {
    mStop.raise();
    mServer.stop();
}

}  // namespace cs2host::serve
