/*
 * Resolves /proc/self/exe, so the working directory does not matter, and replaces the last
 * component: /x/bin/bench with cs2-host gives /x/bin/cs2-host.
 */
#include "ProgramPath.h"

#include <unistd.h>

#include <stdexcept>

namespace cs2bench {

std::string besideThisProgram(const std::string& program) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("bench: cannot tell where this program lies");
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + program;
}

}  // namespace cs2bench
