// A program with its arguments, started as its own process and waited for: the host
// benchmark's whole-process runs. Immutable once made, so one may be run from any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace cs2bench {

// Another user a program runs as (which only root may start it as).
struct RunAs {
    uid_t uid;
    gid_t gid;
};

class Command {
public:
    // words[0] is the program: a path, or a bare name looked up in PATH; it runs as this
    // process's user, or as another one, in this process's environment as it is now with the
    // variables of environment ("NAME=VALUE") added.
    explicit Command(std::vector<std::string> words, std::optional<RunAs> as = std::nullopt,
                     std::vector<std::string> environment = {});
    // The arguments point into the words.
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& program() const noexcept { return mWords.front(); }

    // Runs the program to its end with its output thrown away; true when it exited with 0.
    bool run() const;
    // As run, keeping what the program wrote to stdout in output.
    bool run(std::string& output) const;

private:
    // Starts the program with its stdout on descriptor: its process id, or -1.
    int start(int descriptor) const;

    // As start, as another user: forked, its identity changed, then the program run.
    int startAs(const RunAs& as, int descriptor) const;

    std::vector<std::string> mWords;
    std::vector<char*> mArguments;
    std::optional<RunAs> mAs;
    std::vector<std::string> mAdded;
    std::vector<char*> mEnvironment;
};

}  // namespace cs2bench
