// cs2-host serve: the settings page of a store there is, on the address --listen names
// (loopback by default; any other only over TLS), once a password is set, until SIGINT or
// SIGTERM; changes any program makes reach open pages through the host's watch of the store.
// Sessions end after 15 idle minutes; CS2_SERVE_IDLE_SECONDS sets another idle time, for
// tests. Runs on the host's main thread, its requests on the server's threads.
#pragma once

#include <optional>

#include "host/ExitCode.h"
#include "host/Request.h"
#include "host/Session.h"
#include "host/StagingStore.h"

namespace cs2host::serve {

// Why serve cannot start: no store, a bad --listen, TLS options given by halves, a network address
// without TLS, a bad CS2_SERVE_IDLE_SECONDS, or no password set (Usage), or a password file
// that cannot be read (Failure); nothing when it can.
std::optional<HostError> serveRefusal(const Request& request);

// Raises what serveRefusal gives, and HostError (Failure) when the address cannot be bound.
ExitCode serveSettings(Session& session, StagingStore& staging);

}  // namespace cs2host::serve
