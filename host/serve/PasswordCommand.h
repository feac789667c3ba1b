// cs2-host passwd: asks for a new password of the settings page and keeps its hash beside
// the store (host/serve/PasswordFile.h). Runs on the host's main thread.
#pragma once

#include <ostream>

#include "host/ExitCode.h"
#include "host/Request.h"

namespace cs2host::serve {

// Raises HostError for a password refused or a file that cannot be written.
ExitCode setPassword(const Request& request, std::ostream& out);

}  // namespace cs2host::serve
