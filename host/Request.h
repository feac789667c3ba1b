// What a person asked cs2-host to do, as the command line gave it: the command (an entry
// of the command table), its arguments and the global options. An option not given stays
// empty; the host fills in its default when it starts. Plain values, one thread.
#pragma once

#include <string>
#include <vector>

namespace cs2host {

struct Command;

struct Request {
    const Command* command = nullptr;
    std::string store;   // the store file; empty when not given
    std::string plugin;  // the plug-in library; empty when not given
    bool trace = false;
    bool verbose = false;  // say which store is used
    bool json = false;
    bool value = false;  // get --value: the value alone
    // Setting names (get, describe, reset) or NAME=VALUE assignments (set).
    std::vector<std::string> arguments;
    bool all = false;     // reset --all
    std::string file;     // export (empty: standard output) and import
    bool dryRun = false;  // import --dry-run
    bool quiet = false;   // set, reset, import: no line for each change
    bool force = false;   // export: replace a file that is not a settings document
    unsigned cycles = 1;  // lifecycle --cycles

    // The changes a store recorded (undo and restore also take dryRun and quiet).
    std::string time;      // history --since, restore --at
    std::string changeId;  // restore --to
    unsigned count = 1;    // undo N
    unsigned limit = 0;    // history --limit (0: all)
    bool once = false;     // watch --once

    // The settings page and its password.
    std::string listen;          // serve --listen ADDR:PORT (empty: the default)
    std::string tlsCert;         // serve --tls-cert FILE
    std::string tlsKey;          // serve --tls-key FILE
    bool passwordStdin = false;  // passwd --password-stdin
};

}  // namespace cs2host
