// cs2-host's run of one request: it plays the module framework and the colour server.
// It opens the store and chooses it for the plug-in, loads the plug-in, starts its module,
// serves the command through the published IRemAccess instance, then stops, terminates
// and unloads. Runs on the main thread; raises what it cannot handle.
#pragma once

#include "CommandLine.h"
#include "ExitCode.h"

namespace cs2host {

ExitCode runHost(const Request& request);

// After --help or --version: Success once their text reached standard output, else a
// message and Failure.
ExitCode deliveredHelp();

}  // namespace cs2host
