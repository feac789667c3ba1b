#include "Host.h"

#include <iostream>
#include <memory>

#include "Commands.h"
#include "Plan.h"
#include "ServingModule.h"
#include "diag/DiagnosticsControl.h"
#include "lang/Assertion.h"
#include "persist/SqliteBackend.h"
#include "persist/Store.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::SqliteBackend;
using kez::ctlrsvc::persistlib::Store;

constexpr const char* kModuleName = "CS2_RemAccess Module";
constexpr int kTraceLevel = 3;

struct ServedCommand {
    const char* name;
    ExitCode (*run)(Session& session);
};

constexpr ServedCommand kServedCommands[] = {
    {"show", &showSettings},     {"get", &getSetting},       {"set", &changeSettings},
    {"reset", &changeSettings},  {"import", &changeSettings}, {"export", &exportSettings},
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
    explicit StoreChoice(std::shared_ptr<SqliteBackend> backend) { Store::use(std::move(backend)); }
    ~StoreChoice() { Store::use(nullptr); }
    StoreChoice(const StoreChoice&) = delete;
    StoreChoice& operator=(const StoreChoice&) = delete;
};

}  // namespace

ExitCode runHost(const Request& request) {
    if (request.command == "describe") return describeSetting(request, std::cout);
    const Plan plan = planFor(request);
    const kez::lang::ThrowingAssertionHandler assertions;
    if (request.trace) kez::diag::setTraceLevel(kTraceLevel);
    const auto backend = std::make_shared<SqliteBackend>(request.store);
    if (backend->created()) std::cerr << "cs2-host: made a new store " << request.store << " with the factory settings\n";
    const StoreChoice choice(backend);
    PluginLibrary plugin(request.plugin);
    kez::iface::vel2::IModule& module = plugin.module(kModuleName);
    if (request.command == "lifecycle") return runLifecycle(request, plugin, module, std::cout);
    const ServingModule serving(module);
    Session session{request, plan, serving.access(), backend, std::cout, std::cerr};
    return serve(session);
}

}  // namespace cs2host
