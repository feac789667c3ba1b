// serve and passwd as the command table runs them: each loads the settings page's library
// (in lib/ beside the program's bin/, as the plug-in) and runs the command there, so that the
// other commands start without the web server, TLS and password hashing libraries it needs.
// Used on the host's main thread.
#pragma once

#include <ostream>

#include "host/ExitCode.h"
#include "host/Plan.h"
#include "host/Request.h"
#include "host/Session.h"
#include "host/StagingStore.h"

namespace cs2host {

// Nothing to work on, once serve may start: HostError (Usage) for no store, a bad --listen,
// TLS options given by halves, a network address without TLS, or no password set.
Plan planServe(const Request& request);
// Serves the settings page until SIGINT or SIGTERM, the plug-in on the staging store.
ExitCode serveSettings(Session& session, StagingStore& staging);
// Keeps a new password for the settings page beside the store.
ExitCode setPassword(const Request& request, std::ostream& out);

}  // namespace cs2host
