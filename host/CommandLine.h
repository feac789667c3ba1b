// What a person asked cs2-host to do, read from its command line with CLI11: the command,
// its arguments, and the global options. Parsing prints help, the version and usage
// errors itself. Used once, on the main thread.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "ExitCode.h"

namespace cs2host {

struct Request {
    std::string command;  // show, get, set, describe, reset, export, import or lifecycle
    std::string store;    // the store file
    std::string plugin;   // the plug-in library
    bool trace = false;
    bool verbose = false;  // say which store is used
    bool json = false;
    // Setting names (get, describe, reset) or NAME=VALUE assignments (set).
    std::vector<std::string> arguments;
    bool all = false;     // reset --all
    std::string file;     // export (empty: standard output) and import
    bool dryRun = false;  // import --dry-run
    bool quiet = false;   // set, reset, import: no line for each change
    bool force = false;   // export: replace a file that is not a settings document
    unsigned cycles = 1;  // lifecycle --cycles
};

// The request on the command line, or the code to exit with at once: Success after --help
// or --version, Usage after a usage error (its message is then on standard error).
std::variant<Request, ExitCode> parseCommandLine(int argc, char** argv);

}  // namespace cs2host
