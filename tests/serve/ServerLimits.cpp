// Writes the limits cs2-host serve holds its clients to, as its own code sets them, into the
// JSON file the Python tests of the page read them from (serve_fixture.LIMITS), so that the
// tests never keep copies of their own. Run by the build: cs2_serve_limits FILE.
#include <chrono>
#include <fstream>
#include <iostream>

#include "host/Exchange.h"
#include "host/Json.h"
#include "host/serve/LiveEvents.h"
#include "host/serve/LoginThrottle.h"
#include "host/serve/PasswordFile.h"
#include "host/serve/WebServer.h"

namespace {

using cs2host::Json;
using cs2host::serve::LiveEvents;

double seconds(std::chrono::milliseconds span) { return std::chrono::duration<double>(span).count(); }

Json limits() {
    const cs2host::serve::http::Limits client = cs2host::serve::WebServer::clientLimits();
    return Json{{"longest_line", client.line},
                {"longest_head", client.header},
                {"request_seconds", seconds(client.request)},
                {"quiet_seconds", seconds(client.idle)},
                {"server_threads", client.threads},
                {"requests_per_connection", client.requestsPerConnection},
                {"largest_body", client.body},
                {"large_at_once", client.largeAtOnce},
                {"free_failures", cs2host::serve::LoginThrottle::kFreeFailures},
                {"streams_per_session", LiveEvents::kMostStreamsPerSession},
                {"streams_in_all", LiveEvents::kMostStreams},
                {"shortest_password", cs2host::serve::kShortestPassword},
                {"longest_password", cs2host::serve::kLongestPassword},
                {"longest_text", cs2host::kLongestText}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: cs2_serve_limits FILE\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    out << cs2host::dumpJson(limits(), 2) << '\n';
    out.close();
    if (!out) {
        std::cerr << "cs2_serve_limits: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
