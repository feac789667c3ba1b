// What a command will work on, worked out from the request before the store is opened, so
// that a wrong name, a value that is not allowed or a bad import document ends the command
// before anything is touched. Plain values, built and used on the host's one thread.
#pragma once

#include <vector>

#include "CommandLine.h"
#include "Setting.h"

namespace cs2host {

struct Change {
    const Setting* setting;
    Value value;
};

struct Plan {
    std::vector<const Setting*> settings;  // get
    std::vector<Change> changes;           // set, reset, import
};

// HostError (Usage) for an unknown setting, a malformed or refused value, a setting named
// twice, or an import document that is not one; HostError (Failure) for an unreadable file.
Plan planFor(const Request& request);

}  // namespace cs2host
