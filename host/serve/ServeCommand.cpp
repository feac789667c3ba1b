#include "host/serve/ServeCommand.h"

#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "host/Failures.h"
#include "host/StandardOutput.h"
#include "host/StoreWatch.h"
#include "host/serve/HttpPolicy.h"
#include "host/serve/LiveEvents.h"
#include "host/serve/LoginSessions.h"
#include "host/serve/MessageLine.h"
#include "host/serve/PageApi.h"
#include "host/serve/PasswordFile.h"
#include "host/serve/SettingsService.h"
#include "host/serve/WebServer.h"
#include "persist/StoreFiles.h"

namespace cs2host::serve {

namespace {

constexpr std::chrono::seconds kIdle{15 * 60};
constexpr const char* kIdleVariable = "CS2_SERVE_IDLE_SECONDS";
constexpr long kLongestIdle = 24 * 60 * 60;
// The server's threads share this many malloc arenas, not one each: what one request frees
// then serves the next whichever thread takes it, so that the resident set does not grow
// with every thread that has served a large request once.
constexpr int kMallocArenas = 4;
// After the watch wakes, the page's data is read only this much later, so that the writes of
// a burst are read once: changes reach open pages this much after their commit at least.
constexpr std::chrono::milliseconds kSettling{50};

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

http::TlsFiles tlsFiles(const Request& request) {
    if (request.tlsCert.empty() != request.tlsKey.empty())
        throw HostError(Usage, "--tls-cert and --tls-key are given together or not at all");
    return http::TlsFiles{request.tlsCert, request.tlsKey};
}

// serve changes the store a controller keeps, and makes none: a mistyped --store would
// otherwise serve a new, empty one.
void requireStore(const Request& request) {
    struct stat file {};
    if (::stat(request.store.c_str(), &file) == 0 && file.st_size > 0) return;
    throw HostError(Usage, "no store exists at " + quoted(request.store) +
                               ": serve shows and changes a store there is (set, reset and import make one)");
}

void requirePassword(const Request& request, const std::string& file) {
    if (keptHash(file)) return;
    throw HostError(Usage, "no password is set for the settings page: \"cs2-host --store " + request.store +
                               " passwd\" sets one (it is kept in " + quoted(file) + ")");
}

// How serve is to run, as the request and the environment say.
struct Setup {
    ListenAddress address;
    http::TlsFiles tls;
    std::string passwordFile;
    std::chrono::seconds idle;
};

Setup setupOf(const Request& request) {
    requireStore(request);
    Setup setup{parseListenAddress(request.listen.empty() ? kDefaultListen : request.listen), tlsFiles(request),
                passwordFileOf(request.store), idleTime()};
    if (!setup.address.loopback && setup.tls.certificate.empty())
        throw HostError(Usage, authority(setup.address.host, setup.address.port) +
                                   " is not a loopback address: on a network the page is served only over TLS "
                                   "(--tls-cert FILE --tls-key FILE), so that no password crosses it in the clear");
    requirePassword(request, setup.passwordFile);
    return setup;
}

// Until the server has ended: hands the page's data to the open pages whenever the store may
// have changed and the data did (so a change made by any program shows), and stops the
// server on SIGINT or SIGTERM, or once the reader of standard output has gone.
void watchStore(StoreWatch& watch, SettingsService& settings, LiveEvents& events, WebServer& server,
                const std::atomic<bool>& ended) {
    std::shared_ptr<const std::string> published;
    bool told = false;  // that the store is no longer served
    while (!ended.load()) {
        try {
            const std::shared_ptr<const std::string> page = settings.refresh();
            if (!published || *page != *published) events.publish(page);
            published = page;
        } catch (const kez::ctlrsvc::persistlib::StoreFilesChanged& replaced) {
            // The open pages would show as live what is no longer served. Said once.
            events.refuseAll(replaced.what());
            if (!told) sayOnStandardError(std::string(replaced.what()) + '\n');
            told = true;
        } catch (...) {
            std::ostringstream report;
            reportCurrentException(report);
            sayOnStandardError(report.str());
        }
        const StoreWatch::Wake wake = watch.wait();
        if (wake != StoreWatch::Wake::Stopped && wake != StoreWatch::Wake::OutputClosed) {
            std::this_thread::sleep_for(kSettling);
            continue;
        }
        if (wake == StoreWatch::Wake::OutputClosed) sayOnStandardError("standard output was closed\n");
        events.close();
        return server.stop();
    }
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

ExitCode serveSettings(Session& session, StagingStore& staging) {
    const Request& request = session.request;
    const Setup setup = setupOf(request);
    mallopt(M_ARENA_MAX, kMallocArenas);
    // Made before any thread is started, so that SIGINT and SIGTERM are blocked in every
    // thread and reach the watch alone.
    StoreWatch watch(request.store);
    LoginSessions sessions(setup.idle);
    SettingsService settings(session.access, std::shared_ptr<StagingStore>(session.store, &staging), request.store);
    LiveEvents events;
    WebServer server(setup.tls);
    const int port = server.bind(setup.address);
    if (setup.address.loopback && !server.localhostIsOurs())
        session.err << kMessagePrefix << "localhost:" << port << " may reach another program here, which has the "
                    << "other loopback address at that port: the page is served at the address given alone\n";
    const HttpPolicy policy(hostNames(setup.address, port, server.localhostIsOurs()), !setup.tls.certificate.empty());
    PageApi api(policy, settings, events, sessions, setup.passwordFile);
    http::Site site;
    api.install(site);
    session.out << "serving the settings page of " << quoted(request.store) << " at " << policy.url() << std::endl;
    // A program that starts serve learns from this line where the page is.
    if (const int error = StandardOutput::errorOf(session.out))
        throw HostError(Failure, StandardOutput::cannotWrite(error) + ": the page is not served");
    session.err << kMessagePrefix << "serving at " << policy.url() << "; Ctrl-C stops\n";
    std::atomic<bool> ended{false};
    std::thread watcher([&] { watchStore(watch, settings, events, server, ended); });
    server.run(site);
    ended.store(true);
    watcher.join();
    session.err << kMessagePrefix << "stopped serving\n";
    return Success;
}

}  // namespace cs2host::serve
