/*
 * Reads a new password from standard input or the terminal, stores its hash beside the settings
 * store and confirms on standard error.
 */
#include "host/serve/PasswordCommand.h"

#include <iostream>

#include "host/Failures.h"
#include "host/serve/PasswordFile.h"
#include "host/serve/TerminalPassword.h"

namespace cs2host::serve {

ExitCode setPassword(const Request& request, std::ostream&) {
    const std::string password = request.passwordStdin ? passwordFromStream(std::cin) : passwordFromTerminal();
    const std::string file = passwordFileOf(request.store);
    keepPassword(file, password);
    // Reached only once the file is in place, since keepPassword throws on failure.
    std::cerr << kMessagePrefix << "the settings page's password is kept in " << quoted(file)
              << "; it counts from the next login on\n";
    return Success;
}

}  // namespace cs2host::serve
