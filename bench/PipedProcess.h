// A program started as its own process with its standard output on a pipe that the bench
// reads line by line while the program runs: the watch benchmark's cs2-host watch. Ended
// with SIGTERM, and waited for, when the object goes. One thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cs2bench {

class PipedProcess {
public:
    // words[0] is the program's path. Standard error goes nowhere.
    explicit PipedProcess(std::vector<std::string> words);
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Whether the program started.
    bool started() const noexcept { return mPid > 0; }
    // Waits up to waitMs for the next line the program prints, into line without its newline;
    // false when none came, or the program ended.
    bool nextLine(std::string& line, int waitMs);

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mUnread;
};

}  // namespace cs2bench
