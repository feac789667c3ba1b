// cs2-host's command line read with CLI11 into a Request: the global options, and the
// subcommands with their options as the command table describes them. Parsing prints
// help, the version and usage errors itself. Used once, on the main thread.
#pragma once

#include <variant>

#include "ExitCode.h"
#include "Request.h"

namespace cs2host {

// The request on the command line, or the code to exit with at once: Success after --help
// or --version, Usage after a usage error (its message is then on standard error).
std::variant<Request, ExitCode> parseCommandLine(int argc, char** argv);

}  // namespace cs2host
