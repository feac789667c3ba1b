/*
 * One constant table joins each command's name to its options, the function that plans it and the
 * function that runs it, and a lookup finds an entry by name. Commands that differ only in what
 * they plan share a run: set, reset and import all end in changeSettings, undo and restore in
 * takeBackChanges. The type of the run function selects the variant's alternative, so changing a
 * run's signature also changes what is made ready before it.
 */
#include "CommandTable.h"

#include <algorithm>

#include "CheckCommand.h"
#include "Commands.h"
#include "HistoryCommands.h"
#include "HistoryPlans.h"
#include "ServeCommands.h"

namespace cs2host {

namespace {

// Name, help, effect, options, plan, run; the kind of the run says whether the command
// needs the store and the plug-in (see CommandTable.h).
constexpr Command kCommands[] = {
    {"show", "Show all twenty settings", Effect::Reads, kShowOptions, &planNothing, &showSettings},
    {"get", "Show one setting", Effect::Reads, kGetOptions, &planSetting, &getSetting},
    {"set", "Change settings, all or none, in one transaction", Effect::Changes, kSetOptions, &planAssignments,
     &changeSettings},
    {"describe", "What a setting is and which values it takes", Effect::Reads, kDescribeOptions, &planNothing,
     &describeSetting},
    {"reset", "Put settings back to their factory values", Effect::Changes, kResetOptions, &planResets,
     &changeSettings},
    {"export", "Write all settings as a JSON document", Effect::Reads, kExportOptions, &planNothing, &exportSettings},
    {"import", "Take the settings of a JSON document, all or none", Effect::Changes, kImportOptions, &planImport,
     &changeSettings},
    {"lifecycle", "Run the module through every step and unload it", Effect::Reads, kLifecycleOptions, &planNothing,
     &runLifecycle},
    {"check", "Check every page of the store for damage (SQLite's full check)", Effect::Reads, kCheckOptions,
     &planNothing, &checkStore},
    {"history", "Show the recorded changes, newest first", Effect::Reads, kHistoryOptions, &planHistory, &showHistory},
    {"watch", "Print each change as it is committed, until interrupted", Effect::Reads, kWatchOptions, &planHistory,
     &watchChanges},
    {"undo", "Take back the last changes, in one transaction", Effect::Changes, kUndoOptions, &planUndo,
     &takeBackChanges},
    {"restore", "Put every setting back as it was after a change or at a time", Effect::Changes, kRestoreOptions,
     &planRestore, &takeBackChanges},
    {"backup", "Write the store whole, settings and history, to a backup file", Effect::Reads, kBackupOptions,
     &planNothing, &backUpStore},
    {"restore-backup", "Put a backup in place of the store, in one transaction", Effect::Changes, kRestoreBackupOptions,
     &planNothing, &restoreBackup},
    {"serve", "Serve the settings page and its API until stopped (set a password first)", Effect::ChangesLater,
     kServeOptions, &planServe, &serveSettings},
    {"passwd", "Set the password of the settings page, kept beside the store", Effect::Reads, kPasswdOptions,
     &planNothing, &setPassword},
};

}  // namespace

// The order of the rows is the order help shows, so a new command's place in the table is visible
// to users.
Rows<Command> commands() { return kCommands; }

// Goes through the table from the top and stops at the first match, so a name used twice would
// hide the later entry.
const Command* findCommand(std::string_view name) {
    const Rows<Command> all = commands();
    // The whole name must match, with case: "restore" does not find "restore-backup", and neither
    // "Show" nor "sho" finds "show".
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Command& command) { return command.name == name; });
    // The iterators are plain pointers, so found can be returned as it is; the end pointer must
    // become null, as it points to no command.
    return found == all.end() ? nullptr : found;
}

}  // namespace cs2host
