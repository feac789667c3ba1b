// cs2-host check: reads every page of the store, as SQLite's full check does, which the
// other commands leave out (they check what their lookups need). Needs neither the
// plug-in nor a store opened for the other commands; used on the host's one thread.
#pragma once

#include <ostream>

#include "ExitCode.h"
#include "Request.h"

namespace cs2host {

// Says on out that the store at request.store is intact (Success); raises the store's
// StoreError naming what is damaged, or that there is no store yet, otherwise.
ExitCode checkStore(const Request& request, std::ostream& out);

}  // namespace cs2host
