// How cs2-host ends, and the error that carries an exit code up to main. Every command
// reports its outcome through these codes; main turns any other exception into Failure.
// Plain values, no shared state.
#pragma once

#include <stdexcept>
#include <string>

namespace cs2host {

enum ExitCode : int {
    Success = 0,
    // Any other failure: no plug-in, a store that cannot be opened, read or written.
    Failure = 1,
    // A usage error or a value that is not allowed; nothing was written.
    Usage = 2,
    // A stored value that the plug-in cannot translate; nothing was changed.
    Untranslatable = 3,
    // watch: the reader of standard output has gone; what a shell shows for a program that a
    // closed pipe ended (128 + SIGPIPE).
    ClosedPipe = 141,
};

// Ends the command with code; what() is the message for standard error.
class HostError : public std::runtime_error {
public:
    HostError(ExitCode code, const std::string& message) : std::runtime_error(message), mCode(code) {}
    ExitCode code() const noexcept { return mCode; }

private:
    ExitCode mCode;
};

}  // namespace cs2host
