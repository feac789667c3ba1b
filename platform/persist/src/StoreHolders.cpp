#include "persist/src/StoreHolders.h"

#include <fcntl.h>

#include <fstream>

#include "persist/src/KeptFiles.h"

namespace kez::ctlrsvc::persistlib::storeholders {

namespace {

// SQLite's shared lock bytes on a database file: past its pending and reserved bytes at 1 GiB.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedBytes = 510;

}  // namespace

std::optional<pid_t> otherHolder(const std::string& real) {
    const int descriptor = keptfiles::readable(real);
    if (descriptor < 0) return std::nullopt;
    // Locks of this process's own never conflict with a probe of it.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kSharedFirst;
    probe.l_len = kSharedBytes;
    if (::fcntl(descriptor, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
    return probe.l_pid;
}

std::string describedProcess(pid_t pid) {
    std::string program;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), program);
    return "pid " + std::to_string(pid) + (program.empty() ? std::string() : " (" + program + ")");
}

}  // namespace kez::ctlrsvc::persistlib::storeholders
