#include "Host.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Failures.h"
#include "OpenedStore.h"
#include "Plan.h"
#include "ServingModule.h"
#include "StandardOutput.h"
#include "diag/DiagnosticsControl.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreBackend;

constexpr const char* kModuleName = "CS2_RemAccess Module";
constexpr int kTraceLevel = 3;

struct ServedCommand {
    const char* name;
    ExitCode (*run)(Session& session);
};

constexpr ServedCommand kServedCommands[] = {
    {"show", &showSettings},    {"get", &getSetting},        {"set", &changeSettings},
    {"reset", &changeSettings}, {"import", &changeSettings}, {"export", &exportSettings},
};

ExitCode serve(Session& session) {
    for (const ServedCommand& command : kServedCommands)
        if (session.request.command == command.name) return command.run(session);
    throw HostError(Usage, "no command " + session.request.command);
}

// The store new root handles use while it lives; afterwards none, so the file is closed
// when the last handle goes.
class StoreChoice {
public:
    explicit StoreChoice(std::shared_ptr<StoreBackend> backend) { Store::use(std::move(backend)); }
    ~StoreChoice() { Store::use(nullptr); }
    StoreChoice(const StoreChoice&) = delete;
    StoreChoice& operator=(const StoreChoice&) = delete;
};

bool changesSettings(const Request& request) {
    return (request.command == "set" || request.command == "reset" || request.command == "import") && !request.dryRun;
}

// Standard output, flushed: the data a command printed reached it, or HostError (Failure).
// After a change was committed, only a warning: the exit code says what became of the change.
constexpr const char* kCannotWrite = "cannot write to standard output (";

ExitCode delivered(ExitCode code, const Request& request) {
    const int error = StandardOutput::errorOf(std::cout);
    if (error == 0) return code;
    const std::string why = std::strerror(error);
    if (!changesSettings(request)) throw HostError(Failure, kCannotWrite + why + ")");
    std::cerr << kMessagePrefix << "the change was made, but its confirmation could not be written to standard output ("
              << why << ")\n";
    return code;
}

ExitCode run(const Request& request) {
    if (request.command == "describe") return describeSetting(request, std::cout);
    const Plan plan = planFor(request);
    const kez::lang::ThrowingAssertionHandler assertions;
    if (request.trace) kez::diag::setTraceLevel(kTraceLevel);
    // The plug-in first: a run that cannot load it has not touched the store.
    PluginLibrary plugin(request.plugin);
    kez::iface::vel2::IModule& module = plugin.module(kModuleName);
    const StoreChoice choice(openStore(request.store, changesSettings(request), request.verbose, std::cerr));
    if (request.command == "lifecycle") return runLifecycle(request, plugin, module, std::cout);
    const ServingModule serving(module);
    Session session{request, plan, serving.access(), Store::current(), std::cout, std::cerr};
    return serve(session);
}

}  // namespace

ExitCode runHost(const Request& request) { return delivered(run(request), request); }

ExitCode deliveredHelp() {
    const int error = StandardOutput::errorOf(std::cout);
    if (error == 0) return Success;
    std::cerr << kMessagePrefix << kCannotWrite << std::strerror(error) << ")\n";
    return Failure;
}

}  // namespace cs2host
