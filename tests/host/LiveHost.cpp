/*
 * Spawns the host with a pipe on its standard output and a temporary file on its standard error,
 * then follows it by process id. Bytes read from the pipe gather in mUnread, from which nextLine
 * cuts whole lines and to which wait appends the rest, so wait returns the output that no nextLine
 * call has taken. wait reaps the process and clears mPid, so calls to signal belong before it, and
 * the destructor ends a host that was not waited for.
 */
#include "LiveHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace cs2hosttest {

namespace {

constexpr int kLookEveryMs = 5;

// The process id keeps apart test programs running at once, and the counter keeps apart the hosts
// started by one program.
std::filesystem::path errorFile() {
    static int runs = 0;
    return std::filesystem::temp_directory_path() /
           ("cs2-live-host-" + std::to_string(getpid()) + '-' + std::to_string(runs++) + ".err");
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

LiveHost::LiveHost(const std::vector<std::string>& arguments, const std::filesystem::path& directory)
    : mErr(errorFile()) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    std::vector<std::string> words{HostProcess::besideTests(CS2_HOST_FILE).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until posix_spawn has
    // returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process held a write end, read would not report the end of the output.
    close(ends[1]);
    mOutput = ends[0];
    if (failed != 0) throw std::runtime_error("cannot start cs2-host: " + std::string(std::strerror(failed)));
}

LiveHost::~LiveHost() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    if (mOutput >= 0) close(mOutput);
    std::error_code ignored;
    std::filesystem::remove(mErr, ignored);
}

std::optional<std::string> LiveHost::nextLine(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const std::size_t end = mUnread.find('\n');
        if (end != std::string::npos) {
            std::string line = mUnread.substr(0, end);
            mUnread.erase(0, end + 1);
            return line;
        }
        // Worked out afresh on each pass, so output that arrives in small pieces cannot stretch
        // the wait. The check for no time left also keeps a negative timeout from poll, which
        // would wait without end.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd output{mOutput, POLLIN, 0};
        if (mOutput < 0 || left.count() <= 0 || poll(&output, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = read(mOutput, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        mUnread.append(buffer, static_cast<std::size_t>(got));
    }
}

void LiveHost::signal(int number) const { kill(mPid, number); }

void LiveHost::closeOutput() {
    close(mOutput);
    mOutput = -1;
}

HostResult LiveHost::wait() {
    int status = 0;
    // -2 stands for a host not yet seen to end; one that a signal ended gives -1.
    int exitCode = -2;
    for (int waited = 0; waited < kPatienceMs; waited += kLookEveryMs) {
        const pid_t ended = waitpid(mPid, &status, WNOHANG);
        if (ended == mPid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookEveryMs));
    }
    if (exitCode == -2) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    // The process is reaped and its id may be used again, so the destructor must not signal it.
    mPid = -1;
    char buffer[4096];
    for (ssize_t got; mOutput >= 0 && (got = read(mOutput, buffer, sizeof buffer)) > 0;)
        mUnread.append(buffer, static_cast<std::size_t>(got));
    return HostResult{exitCode, mUnread, contentsOf(mErr)};
}

}  // namespace cs2hosttest
