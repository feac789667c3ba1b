#include "Host.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <variant>

#include "CommandTable.h"
#include "Failures.h"
#include "Interfaces/ModuleName.h"
#include "OpenedStore.h"
#include "Plan.h"
#include "ServingModule.h"
#include "StagingStore.h"
#include "StandardOutput.h"
#include "diag/DiagnosticsControl.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"
#include "persist/StoreHistory.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreBackend;

constexpr int kTraceLevel = 3;

// The store new root handles use while it lives; afterwards none, so the file is closed
// when the last handle goes.
class StoreChoice {
public:
    explicit StoreChoice(std::shared_ptr<StoreBackend> backend) { Store::use(std::move(backend)); }
    ~StoreChoice() { Store::use(nullptr); }
    StoreChoice(const StoreChoice&) = delete;
    StoreChoice& operator=(const StoreChoice&) = delete;
};

// For a command that shows recorded values, the chosen store under a staging store, which new
// root handles use from then on (the plug-in's, made on initialise); else none.
std::shared_ptr<StagingStore> stagingFor(const Command& command) {
    if (!std::holds_alternative<ServesRecorded>(command.run)) return nullptr;
    auto staging = std::make_shared<StagingStore>(Store::current());
    Store::use(staging);
    return staging;
}

bool changesSettings(const Request& request) { return request.command->effect != Effect::Reads && !request.dryRun; }

// A command that changes settings later opens the store for writing itself, at its first change.
bool opensForWriting(const Request& request) { return request.command->effect == Effect::Changes && !request.dryRun; }

// What the store's history records as the command behind the changes: the command's name,
// and the document an import takes.
std::string recordedCommand(const Request& request) {
    std::string command = request.command->name;
    if (!request.file.empty()) command += ' ' + request.file;
    return command;
}

// Standard output, flushed: the data a command printed reached it, or HostError (Failure).
// After a change was committed, only a warning: the exit code says what became of the change;
// a command that changes settings and failed has said why.
ExitCode delivered(ExitCode code, const Request& request) {
    const int error = StandardOutput::errorOf(std::cout);
    if (error == 0 || code == ClosedPipe) return code;
    if (!changesSettings(request)) throw HostError(Failure, StandardOutput::cannotWrite(error));
    if (code != Success) return code;
    std::cerr << kMessagePrefix << "the change was made, but its confirmation could not be written to standard output ("
              << std::strerror(error) << ")\n";
    return code;
}

// Makes ready what the command's kind of run needs, in this order, and runs it: the plan,
// then the plug-in (a run that cannot load it has not touched the store), the store, and
// the module started.
ExitCode run(const Request& request) {
    const Command& command = *request.command;
    if (changesSettings(request)) kez::ctlrsvc::persistlib::setChangeCommand(recordedCommand(request));
    if (const auto* alone = std::get_if<RunsAlone>(&command.run)) return (*alone)(request, std::cout);
    const Plan plan = planFor(request);
    const kez::lang::ThrowingAssertionHandler assertions;
    if (request.trace) kez::diag::setTraceLevel(kTraceLevel);
    PluginLibrary plugin(request.plugin);
    kez::iface::vel2::IModule& module = plugin.module(kez::ctlrsvc::cs2::kModuleName);
    if (std::holds_alternative<ServesRecorded>(command.run)) requireStore(request.store);
    const StoreChoice choice(openStore(request.store, opensForWriting(request), request.verbose, std::cerr));
    const std::shared_ptr<StagingStore> staging = stagingFor(command);
    if (const auto* drives = std::get_if<DrivesModule>(&command.run))
        return (*drives)(request, plugin, module, std::cout);
    const ServingModule serving(module);
    Session session{request, plan, serving.access(), Store::current(), std::cout, std::cerr};
    if (const auto* recorded = std::get_if<ServesRecorded>(&command.run)) return (*recorded)(session, *staging);
    return std::get<Serves>(command.run)(session);
}

Request withDefaults(Request request) {
    if (request.store.empty()) request.store = kez::ctlrsvc::persistlib::defaultStorePath();
    if (request.plugin.empty()) request.plugin = PluginLibrary::besideProgram();
    return request;
}

}  // namespace

ExitCode runHost(const Request& given) {
    const Request request = withDefaults(given);
    return delivered(run(request), request);
}

ExitCode deliveredHelp() {
    const int error = StandardOutput::errorOf(std::cout);
    if (error == 0) return Success;
    std::cerr << kMessagePrefix << StandardOutput::cannotWrite(error) << '\n';
    return Failure;
}

}  // namespace cs2host
