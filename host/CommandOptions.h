// What cs2-host takes: the global options, and each command's arguments and options, each
// bound to the member of the request it fills. The command table names one list for each
// command, the command line adds the list of the command named to its parser, and the manual
// and the shell completion list them all. Constant tables, read-only, thread-safe.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Request.h"
#include "Rows.h"

namespace cs2host {

// One option ("--json") or argument ("NAME") of a command; a bool member makes it a flag.
struct CommandOption {
    const char* name;
    const char* help;
    std::variant<bool Request::*, unsigned Request::*, std::string Request::*, std::vector<std::string> Request::*>
        member;
    bool required = false;
    bool single = false;             // takes exactly one value
    const char* excludes = nullptr;  // an option listed before it that cannot be given with it
    unsigned least = 0;              // a number's range, where most is not 0
    unsigned most = 0;
    // What an option's value stands for in the manual and the completion ("PATH"); null: as
    // valueOf says.
    const char* value = nullptr;
};

// Whether option is an argument ("NAME") rather than an option ("--json").
bool isArgument(const CommandOption& option);
// Whether an option takes a value, unlike a flag.
bool takesValue(const CommandOption& option);
// Whether an argument may be given more than once ("NAME ...").
bool repeats(const CommandOption& option);
// What the value of an option that takes one stands for: option.value, else "N" for a number
// and "VALUE" for anything else.
const char* valueOf(const CommandOption& option);

using CommandOptions = Rows<CommandOption>;

// The options of every command, given before the command or after it; besides them, --help
// and --version.
extern const CommandOptions kGlobalOptions;

extern const CommandOptions kShowOptions;
extern const CommandOptions kGetOptions;
extern const CommandOptions kSetOptions;
extern const CommandOptions kDescribeOptions;
extern const CommandOptions kResetOptions;
extern const CommandOptions kExportOptions;
extern const CommandOptions kImportOptions;
extern const CommandOptions kLifecycleOptions;
extern const CommandOptions kCheckOptions;  // none
extern const CommandOptions kHistoryOptions;
extern const CommandOptions kWatchOptions;
extern const CommandOptions kUndoOptions;
extern const CommandOptions kRestoreOptions;
extern const CommandOptions kBackupOptions;
extern const CommandOptions kRestoreBackupOptions;
extern const CommandOptions kServeOptions;
extern const CommandOptions kPasswdOptions;

}  // namespace cs2host
