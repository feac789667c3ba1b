// The host's commands, as the command table runs them. Those given a Session run while the
// module serves; describe needs neither store nor plug-in; lifecycle drives the module
// itself. Each gives the exit code. Used on the host's one thread.
#pragma once

#include <ostream>

#include "ExitCode.h"
#include "PluginLibrary.h"
#include "Request.h"
#include "Session.h"

namespace cs2host {

ExitCode showSettings(Session& session);
ExitCode getSetting(Session& session);
// set, reset and import: the plan's changes, all in one store transaction (none with
// --dry-run), and a line "name: old -> new" for each that changes a value.
ExitCode changeSettings(Session& session);
ExitCode exportSettings(Session& session);

ExitCode describeSetting(const Request& request, std::ostream& out);

// Writes a backup of the store, whole, to request.file (BackupCommands.cpp), as export writes
// its file: never over a store or its files, over another file only if it is a backup or with
// --force.
ExitCode backUpStore(const Request& request, std::ostream& out);
// Puts the backup request.file in place of the store, in one transaction, recorded.
ExitCode restoreBackup(const Request& request, std::ostream& out);

// Runs every step of the module in the framework's order request.cycles times, printing
// after each step whether it was confirmed, how often it has been in all, and whether an
// instance is published; then unloads the plug-in.
ExitCode runLifecycle(const Request& request, PluginLibrary& plugin, kez::iface::vel2::IModule& module,
                      std::ostream& out);

}  // namespace cs2host
