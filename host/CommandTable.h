// cs2-host's one command table: each command's name and help, whether it changes settings,
// its options, how it is planned and how it is run. The command line, the planner and the
// host's dispatch are all made from it. A constant table, read-only, thread-safe.
#pragma once

#include <ostream>
#include <string_view>
#include <variant>

#include "CommandOptions.h"
#include "ExitCode.h"
#include "Plan.h"
#include "PluginLibrary.h"
#include "Request.h"
#include "Rows.h"
#include "Session.h"
#include "StagingStore.h"
#include "vel2/IModule.h"

namespace cs2host {

// How a command runs; which of these it is says what the host makes ready for it first.
// Needs neither the store nor the plug-in.
using RunsAlone = ExitCode (*)(const Request& request, std::ostream& out);
// Needs the store chosen and the plug-in's module, which the command drives itself.
using DrivesModule = ExitCode (*)(const Request& request, PluginLibrary& plugin, kez::iface::vel2::IModule& module,
                                  std::ostream& out);
// Needs the store chosen and the module started, serving through its published instance.
using Serves = ExitCode (*)(Session& session);
// As Serves, with the store under a staging store, through which the plug-in translates
// recorded values (StagingStore.h).
using ServesRecorded = ExitCode (*)(Session& session, StagingStore& staging);

// What a command does to the settings. One that changes them opens the store for writing
// (unless --dry-run), and succeeds once the change is made, also when its confirmation
// cannot be written. One that changes them later, while it runs, reads the store until its
// first change and opens it for writing then, so that starting it changes no file (an older
// store is changed over by the first write alone).
enum class Effect { Reads, Changes, ChangesLater };

struct Command {
    const char* name;
    const char* help;
    Effect effect;
    const CommandOptions& options;
    Plan (*plan)(const Request& request);
    std::variant<RunsAlone, DrivesModule, Serves, ServesRecorded> run;
};

// Every command, in the order help lists them.
Rows<Command> commands();

// The command so named, or null.
const Command* findCommand(std::string_view name);

}  // namespace cs2host
