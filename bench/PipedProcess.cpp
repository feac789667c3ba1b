/*
 * Starts the program with its standard output on a pipe, then cuts what arrives into lines. Bytes
 * read past a newline wait in mUnread for the next call.
 */
#include "PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cs2bench {

PipedProcess::PipedProcess(std::vector<std::string> words) {
    int ends[2];
    // Without a pipe both members stay -1, so nextLine answers false and the destructor does
    // nothing.
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 lacks the close-on-exec flag, so it is the only pipe end the child
    // keeps.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&mPid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Were this end left open here, read would never report the end of output after the child
    // exits.
    close(ends[1]);
    mOutput = ends[0];
}

PipedProcess::~PipedProcess() {
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    if (mOutput >= 0) close(mOutput);
}

bool PipedProcess::nextLine(std::string& line, int waitMs) {
    for (;;) {
        // Looks at buffered text before polling: "a\nb\n" read at once serves two calls.
        const std::size_t end = mUnread.find('\n');
        if (end != std::string::npos) {
            line.assign(mUnread, 0, end);
            mUnread.erase(0, end + 1);
            return true;
        }
        pollfd output{mOutput, POLLIN, 0};
        if (mOutput < 0 || poll(&output, 1, waitMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(mOutput, buffer, sizeof buffer);
        if (got <= 0) return false;
        mUnread.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace cs2bench
