#include "host/serve/MessageLine.h"

#include <unistd.h>

#include "host/Failures.h"

namespace cs2host::serve {

void sayOnStandardError(const std::string& text) {
    const std::string line = std::string(kMessagePrefix) + "serve: " + text;
    // A message that cannot be written has nowhere else to go.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace cs2host::serve
