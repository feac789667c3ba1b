// cs2_bench_hello: the floor of the settings page's requests, the same library's static hello
// handler on a server made as serve makes its own (host/serve/WebServer.h: its threads, keep-
// alive, bounds and timeouts), on a loopback port it chooses. Says "serving at URL" on
// standard output as serve does, and serves until SIGTERM.
#include <signal.h>

#include <iostream>
#include <thread>

#include "host/serve/ListenAddress.h"
#include "host/serve/WebServer.h"

int main() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    cs2host::serve::WebServer server({});
    server.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello", "text/plain");
    });
    const int port = server.bind(cs2host::serve::ListenAddress{"127.0.0.1", 0, true});
    std::cout << "serving at http://127.0.0.1:" << port << '/' << std::endl;
    std::thread serving([&server] { server.run(); });
    int signal = 0;
    sigwait(&stop, &signal);
    while (!server.server().is_running()) std::this_thread::yield();
    server.stop();
    serving.join();
    return 0;
}
