// What each command takes besides the global options: its arguments and options, each bound
// to the member of the request it fills. The command table names one list for each command,
// and the command line adds the list of the command named to its parser. Constant tables,
// read-only, thread-safe.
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
};

using CommandOptions = Rows<CommandOption>;

extern const CommandOptions kShowOptions;
extern const CommandOptions kGetOptions;
extern const CommandOptions kSetOptions;
extern const CommandOptions kDescribeOptions;
extern const CommandOptions kResetOptions;
extern const CommandOptions kExportOptions;
extern const CommandOptions kImportOptions;
extern const CommandOptions kLifecycleOptions;
extern const CommandOptions kCheckOptions;  // none
extern const CommandOptions kServeOptions;
extern const CommandOptions kPasswdOptions;

}  // namespace cs2host
