// cs2_bench_hello: the floor of the settings page's requests, a static hello handler on a
// server made as serve makes its own (host/serve/WebServer.h: its limits, threads and
// timeouts), on a loopback port it chooses. Says "serving at URL" on standard output as serve
// does, and serves until SIGTERM.
#include <signal.h>

#include <iostream>
#include <thread>

#include "host/serve/ListenAddress.h"
#include "host/serve/WebServer.h"

namespace {

namespace http = cs2host::serve::http;

constexpr const char* kText = "text/plain";

}  // namespace

int main() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    cs2host::serve::WebServer server({});
    http::Site site;
    site.routes.add("GET", "/hello",
                    [](const http::Request&, http::Answer& answer) { answer.content("hello", kText); });
    site.refusal = [](http::Answer& answer, int status, const std::string& message) {
        answer.status = status;
        answer.content(message, kText);
    };
    const int port = server.bind(cs2host::serve::ListenAddress{"127.0.0.1", 0, true});
    std::cout << "serving at http://127.0.0.1:" << port << '/' << std::endl;
    std::thread serving([&server, &site] { server.run(site); });
    int signal = 0;
    sigwait(&stop, &signal);
    server.stop();
    serving.join();
    return 0;
}
