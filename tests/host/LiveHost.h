// cs2-host run as a long-lived process whose standard output is a pipe the test reads line
// by line while the host runs (watch), and which the test may signal or stop reading. Waits
// are bounded so that a host that hangs fails the test instead of stalling it; none is a
// measure of time. One thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostProcess.h"

namespace cs2hosttest {

class LiveHost {
public:
    // Starts cs2-host (beside this test program) with arguments in directory.
    LiveHost(const std::vector<std::string>& arguments, const std::filesystem::path& directory);
    // Kills a host still running and waits for it.
    ~LiveHost();
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    // The next line the host printed, without its newline; none when its output ended first,
    // or when none came within waitMs.
    std::optional<std::string> nextLine(int waitMs = kPatienceMs);
    void signal(int number) const;
    // Closes the test's end of the pipe, as a reader that has gone does.
    void closeOutput();
    // Waits for the host to end (up to the patience, then kills it: exit code -2), with what
    // it wrote to standard error and what was left unread on standard output.
    HostResult wait();

    // How long a wait lasts before a host is taken to hang.
    static constexpr int kPatienceMs = 30000;

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::filesystem::path mErr;
    std::string mUnread;
};

}  // namespace cs2hosttest
