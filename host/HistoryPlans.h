// How history, watch, undo and restore are planned: the settings named and the times and ids
// given are worked out before the store is opened, so that a wrong one ends the command before
// anything is touched. Used on the host's one thread.
#pragma once

#include "Plan.h"
#include "Request.h"

namespace cs2host {

// history and watch: the changes of the settings named (of all when none), --since, --limit.
Plan planHistory(const Request& request);
// undo: the last N changes.
Plan planUndo(const Request& request);
// restore: every change after --to ID, or after the last one made at or before --at TIME.
Plan planRestore(const Request& request);

}  // namespace cs2host
