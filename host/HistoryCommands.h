// The commands that work on the changes a store recorded, as the command table runs them:
// each is given the staging store under the plug-in, through which it shows recorded values
// in the host's names. Each gives the exit code. Used on the host's one thread.
#pragma once

#include "ExitCode.h"
#include "Session.h"
#include "StagingStore.h"

namespace cs2host {

// The changes the plan selects, newest first, a line or a JSON object each.
ExitCode showHistory(Session& session, StagingStore& staging);

// Each change as it is committed, in commit order, until SIGINT or SIGTERM (Success), the
// reader of standard output gone (ClosedPipe), or with --once the first change.
ExitCode watchChanges(Session& session, StagingStore& staging);

// undo and restore: in one store transaction, reads the history, checks that each setting
// they touch holds what the history says it holds now, and puts back what it held before
// (nothing with --dry-run), a line "name: old -> new" for each. HostError (Failure), nothing
// written, where a setting holds another value or was absent before.
ExitCode takeBackChanges(Session& session, StagingStore& staging);

}  // namespace cs2host
