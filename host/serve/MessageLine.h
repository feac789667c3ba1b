// What the server's threads say on standard error: each message whole, in one write of its
// own, so that lines of threads at once never mix, and past std::cerr, whose writes would
// first flush standard output's buffer, which is the main thread's. Stateless, thread-safe.
#pragma once

#include <string>

namespace cs2host::serve {

// Writes "cs2-host: serve: " and text, which ends with a newline.
void sayOnStandardError(const std::string& text);

}  // namespace cs2host::serve
