/*
 * Finds another process that has a store open by asking the kernel who holds SQLite's shared lock
 * on the file. awaitLostLog repeats that question while the log or index is missing, until no
 * holder is left, both files are back or the busy timeout has passed.
 */
#include "persist/src/StoreHolders.h"

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "persist/StoreFiles.h"
#include "persist/src/KeptFiles.h"
#include "persist/src/SqliteSetUp.h"

namespace kez::ctlrsvc::persistlib::storeholders {

namespace {

// SQLite's shared lock bytes on a database file: past its pending and reserved bytes at 1 GiB.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedBytes = 510;

}  // namespace

std::optional<pid_t> otherHolder(const std::string& real) {
    // Not closed here: closing any descriptor of a file drops all the POSIX locks this process has
    // on it, SQLite's included.
    const int descriptor = keptfiles::readable(real);
    if (descriptor < 0) return std::nullopt;
    // Locks of this process's own never conflict with a probe of it.
    struct flock probe {};
    // A write lock conflicts with the read locks that connections hold; F_GETLK only tests for it
    // and takes nothing.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kSharedFirst;
    probe.l_len = kSharedBytes;
    if (::fcntl(descriptor, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
    return probe.l_pid;
}

LostLog awaitLostLog(const std::string& real) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sqlitesetup::kBusyTimeoutMilliseconds);
    // waited turns true only after a sleep, so a first look that finds nothing to wait for returns
    // it false.
    for (LostLog look;; look.waited = true) {
        std::error_code unknown;
        // A file whose presence can't be told counts as missing, since exists returns false on an
        // error.
        const bool lost = !std::filesystem::exists(real + kLogSuffix, unknown) ||
                          !std::filesystem::exists(real + kIndexSuffix, unknown);
        look.holder = lost ? otherHolder(real) : std::nullopt;
        if (!look.holder || std::chrono::steady_clock::now() >= deadline) return look;
        std::this_thread::sleep_for(sqlitesetup::kLockRetry);
    }
}

std::string describedProcess(pid_t pid) {
    std::string program;
    // Where the process has gone, the read fails, program stays empty and the pid stands alone.
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), program);
    return "pid " + std::to_string(pid) + (program.empty() ? std::string() : " (" + program + ")");
}

}  // namespace kez::ctlrsvc::persistlib::storeholders
