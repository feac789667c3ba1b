// What a command will work on, worked out from the request before the store is opened, so
// that a wrong name, a value that is not allowed or a bad import document ends the command
// before anything is touched. Plain values, built and used on the host's one thread.
#pragma once

#include <vector>

#include "HistorySelection.h"
#include "Request.h"
#include "Setting.h"

namespace cs2host {

struct Change {
    const Setting* setting;
    Value value;
};

struct Plan {
    std::vector<const Setting*> settings;  // get
    std::vector<Change> changes;           // set, reset, import
    HistorySelection recorded{};           // history, watch, undo, restore
};

// The plan of the request's command, as its entry in the command table makes it. HostError
// (Usage) for an unknown setting, a malformed or refused value, a setting named twice, or
// an import document that is not one; HostError (Failure) for an unreadable file.
Plan planFor(const Request& request);

// How the entries of the command table make their plans.
// Nothing to work out beforehand.
Plan planNothing(const Request& request);
// The one setting named.
Plan planSetting(const Request& request);
// Each NAME=VALUE; a refusal names every one that is wrong, not only the first.
Plan planAssignments(const Request& request);
// The factory value for each setting named, or for all with --all.
Plan planResets(const Request& request);
// The values of the document in request.file.
Plan planImport(const Request& request);

}  // namespace cs2host
