#include "host/serve/ServeCommand.h"

#include <cstdlib>
#include <string>

#include "host/Failures.h"
#include "host/serve/HttpPolicy.h"
#include "host/serve/LiveEvents.h"
#include "host/serve/LoginSessions.h"
#include "host/serve/PageApi.h"
#include "host/serve/PasswordFile.h"
#include "host/serve/SettingsService.h"
#include "host/serve/SignalStop.h"
#include "host/serve/WebServer.h"

namespace cs2host::serve {

namespace {

constexpr std::chrono::seconds kIdle{15 * 60};
constexpr const char* kIdleVariable = "CS2_SERVE_IDLE_SECONDS";
constexpr long kLongestIdle = 24 * 60 * 60;

std::chrono::seconds idleTime() {
    const char* given = std::getenv(kIdleVariable);
    if (given == nullptr || *given == '\0') return kIdle;
    char* end = nullptr;
    const long seconds = std::strtol(given, &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > kLongestIdle)
        throw HostError(Usage, std::string(kIdleVariable) + " is a number of seconds from 1 to " +
                                   std::to_string(kLongestIdle) + ", not \"" + given + "\"");
    return std::chrono::seconds(seconds);
}

TlsFiles tlsFiles(const Request& request) {
    if (request.tlsCert.empty() != request.tlsKey.empty())
        throw HostError(Usage, "--tls-cert and --tls-key are given together or not at all");
    return TlsFiles{request.tlsCert, request.tlsKey};
}

void requirePassword(const Request& request, const std::string& file) {
    if (keptHash(file)) return;
    throw HostError(Usage, "no password is set for the settings page: \"cs2-host --store " + request.store +
                               " passwd\" sets one (it is kept in " + quoted(file) + ")");
}

// How serve is to run, as the request and the environment say.
struct Setup {
    ListenAddress address;
    TlsFiles tls;
    std::string passwordFile;
    std::chrono::seconds idle;
};

Setup setupOf(const Request& request) {
    Setup setup{parseListenAddress(request.listen.empty() ? kDefaultListen : request.listen), tlsFiles(request),
                passwordFileOf(request.store), idleTime()};
    if (!setup.address.loopback && setup.tls.certificate.empty())
        throw HostError(Usage, authority(setup.address.host, setup.address.port) +
                                   " is not a loopback address: on a network the page is served only over TLS "
                                   "(--tls-cert FILE --tls-key FILE), so that no password crosses it in the clear");
    requirePassword(request, setup.passwordFile);
    return setup;
}

}  // namespace

std::optional<HostError> serveRefusal(const Request& request) {
    try {
        setupOf(request);
        return std::nullopt;
    } catch (const HostError& refused) {
        return refused;
    }
}

ExitCode serveSettings(Session& session) {
    const Request& request = session.request;
    const Setup setup = setupOf(request);
    const ListenAddress& address = setup.address;
    const TlsFiles& tls = setup.tls;
    const std::string& passwordFile = setup.passwordFile;
    LoginSessions sessions(setup.idle);
    SettingsService settings(session.access, session.store, request.store);
    LiveEvents events;
    WebServer server(tls);
    const int port = server.bind(address);
    const HttpPolicy policy(hostNames(address, port), !tls.certificate.empty());
    PageApi api(policy, settings, events, sessions, passwordFile);
    api.install(server.server());
    const SignalStop stop([&] {
        events.close();
        server.stop();
    });
    session.out << "serving the settings page of " << quoted(request.store) << " at " << policy.url() << std::endl;
    session.err << kMessagePrefix << "serving at " << policy.url() << "; Ctrl-C stops\n";
    server.run();
    session.err << kMessagePrefix << "stopped serving\n";
    return Success;
}

}  // namespace cs2host::serve
