/*
 * Runs a program as a child process in a given directory with a controlled environment, and
 * collects its exit code, output and error text. Each constructor ends in start(), which sends the
 * child's streams to files and returns while the child may still be running. The files let the
 * child write any amount before the parent reads. signal() belongs between construction and
 * wait(), because wait() reaps the child, then reads and removes the files.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ReachableHost.h"

extern char** environ;

namespace cs2hosttest {

namespace {

constexpr const char* kStoreVariable = "CS2_STORE";

// A file that cannot be opened reads as empty text, as mOut does when the output was sent
// elsewhere.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr const char* kTemporaryVariable = "TMPDIR";

// This process's environment without CS2_STORE and TMPDIR, and with those options give.
std::vector<std::string> environmentWith(const HostOptions& options) {
    const std::pair<const char*, const std::string*> variables[] = {{kStoreVariable, &options.storeVariable},
                                                                    {kTemporaryVariable, &options.temporaryDirectory}};
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        // The '=' is part of the comparison: the ten characters "CS2_STORE=" match, while a
        // variable such as CS2_STORE_X stays.
        for (const auto& [name, value] : variables)
            replaced = replaced || std::strncmp(*entry, (std::string(name) + '=').c_str(), std::strlen(name) + 1) == 0;
        if (!replaced) entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : variables)
        if (!value->empty()) entries.push_back(std::string(name) + '=' + *value);
    return entries;
}

// The pointers lead into texts, which must outlive them and stay unchanged until the spawn; the
// closing null marks the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Output files of their own for each run, outside the run's directory.
std::filesystem::path outputFile(const char* stream) {
    // The process id separates test programs running at once, the counter the calls within one, so
    // a run's two files get different numbers, such as 0 and 1.
    static std::atomic<int> runs{0};
    return std::filesystem::temp_directory_path() /
           ("cs2-host-" + std::to_string(getpid()) + '-' + std::to_string(runs++) + '.' + stream);
}

}  // namespace

// Resolved from the running test program, so neither the current directory nor the child's change
// of directory matters.
std::filesystem::path HostProcess::besideTests(const std::string& program) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
}

HostProcess::HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                         const std::string& storeVariable)
    : HostProcess(arguments, directory, HostOptions{storeVariable, {}, {}, false, {}}) {}

HostProcess::HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                         const HostOptions& options)
    : mOut(outputFile("out")), mErr(outputFile("err")) {
    std::vector<std::string> argv;
    if (options.fileSizeLimit != 0) {
        // Ignored, the signal a write past the limit raises leaves the write to fail instead;
        // otherwise it ends the host in the middle of that write, as a kill would.
        const std::string ignoring = options.killedAtTheLimit ? "" : "trap '' XFSZ; ";
        // The shell takes prlimit as $0 and the rest as "$@". An ignored signal stays ignored
        // across exec, and exec keeps the process id, so signal() and wait() reach the host
        // itself.
        argv = {"/bin/sh",
                "-c",
                ignoring + "exec \"$0\" \"$@\"",
                "/usr/bin/prlimit",
                "--fsize=" + std::to_string(options.fileSizeLimit),
                "--core=0"};
    }
    if (options.asNobody) {
        const std::string id = std::to_string(kNobody);
        // Changing user needs privilege, hence root. The one supplementary group is the test's
        // own, so group permissions on its files apply to the child.
        argv.insert(argv.end(),
                    {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--groups=" + std::to_string(::getegid())});
    }
    argv.push_back((options.asNobody ? reachableHost() : besideTests(CS2_HOST_FILE)).string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    start(argv, directory, options);
}

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory)
    : mOut(outputFile("out")), mErr(outputFile("err")) {
    // A name without a slash, such as "man", is searched for in PATH by posix_spawnp.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    start(argv, directory, HostOptions{});
}

void HostProcess::start(std::vector<std::string> argv, const std::filesystem::path& directory,
                        const HostOptions& options) {
    std::vector<std::string> environment = environmentWith(options);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> environmentPointers = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so relative paths in the options are resolved against
    // directory.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    const std::string out = options.standardOutput.empty() ? mOut.string() : options.standardOutput;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.standardInput.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.standardInput.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed =
        posix_spawnp(&mPid, argvPointers[0], &actions, nullptr, argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno.
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::string(std::strerror(failed)));
}

void HostProcess::signal(int number) const { ::kill(mPid, number); }

HostResult HostProcess::wait() {
    int status = 0;
    if (waitpid(mPid, &status, 0) != mPid) throw std::runtime_error("cannot wait for cs2-host");
    // A child ended by a signal has no exit code and gives -1.
    HostResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentsOf(mOut), contentsOf(mErr)};
    std::error_code ignored;
    std::filesystem::remove(mOut, ignored);
    std::filesystem::remove(mErr, ignored);
    return result;
}

}  // namespace cs2hosttest
