// What the settings page's library offers cs2-host: the commands serve and passwd, reached
// through the one function it exports. cs2-host loads the library only to run one of them.
// A constant table, read-only, thread-safe.
#pragma once

#include <optional>
#include <ostream>

#include "host/ExitCode.h"
#include "host/Request.h"
#include "host/Session.h"
#include "host/StagingStore.h"

namespace cs2host::serve {

struct ServeEntry {
    // What keeps serve from starting (a bad --listen, no password set, ...), before the store
    // is opened; nothing when it may start.
    std::optional<HostError> (*refusal)(const Request& request);
    // Both report what went wrong on standard error themselves and raise nothing.
    ExitCode (*serve)(Session& session, StagingStore& staging);
    ExitCode (*passwd)(const Request& request, std::ostream& out);
};

// The name the library exports its entry under.
inline constexpr const char* kServeEntryName = "cs2ServeEntry";
using ServeEntryFunction = const ServeEntry* (*)();

}  // namespace cs2host::serve
