// cs2-host's run of one request: it plays the module framework and the colour server. It
// makes ready what the command's entry in the command table asks for (plug-in, store, the
// module started), runs the command, then stops, terminates and unloads. Runs on the main
// thread; raises what it cannot handle.
#pragma once

#include "ExitCode.h"
#include "Request.h"

namespace cs2host {

// A request that names no store uses the one $CS2_STORE names, else the default file; one
// that names no plug-in, the plug-in beside the program.
ExitCode runHost(const Request& request);

// After --help or --version: Success once their text reached standard output, else a
// message and Failure.
ExitCode deliveredHelp();

}  // namespace cs2host
