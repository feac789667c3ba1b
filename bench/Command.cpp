/*
 * Runs a program as a child process and reduces its outcome to true or false. The constructor lays
 * out the null-terminated argument and environment arrays once, and both forms of run pass them to
 * start with a descriptor for the child's stdout. start spawns directly, or goes through startAs
 * when another user is asked for; stderr goes to the null device either way. exitedWell then
 * collects the child.
 */
#include "Command.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cs2bench {

namespace {

constexpr const char* kNowhere = "/dev/null";

// The descriptor closes with the object.
class Descriptor {
public:
    explicit Descriptor(int descriptor) noexcept : mDescriptor(descriptor) {}
    ~Descriptor() {
        if (mDescriptor >= 0) close(mDescriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return mDescriptor; }

private:
    int mDescriptor;
};

// Whether child exited with 0; false for -1, a program that never started.
bool exitedWell(pid_t child) {
    int status = 0;
    // The child > 0 test comes first because waitpid(-1) would wait for any child of this process.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Command::Command(std::vector<std::string> words, std::optional<RunAs> as, std::vector<std::string> environment)
    : mWords(std::move(words)), mAs(as), mAdded(std::move(environment)) {
    for (std::string& word : mWords) mArguments.push_back(word.data());
    mArguments.push_back(nullptr);
    // Added variables precede the inherited ones, so a lookup that takes the first match finds
    // them.
    for (std::string& variable : mAdded) mEnvironment.push_back(variable.data());
    for (char** variable = environ; *variable != nullptr; ++variable) mEnvironment.push_back(*variable);
    mEnvironment.push_back(nullptr);
}

bool Command::run() const {
    const Descriptor nowhere(open(kNowhere, O_WRONLY | O_CLOEXEC));
    return nowhere.get() >= 0 && exitedWell(start(nowhere.get()));
}

bool Command::run(std::string& output) const {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const Descriptor readEnd(ends[0]);
    pid_t child;
    {
        // This copy must close before the read loop, or read would never see end of file.
        const Descriptor writeEnd(ends[1]);
        child = start(writeEnd.get());
    }
    output.clear();
    char buffer[4096];
    for (ssize_t got; (got = read(readEnd.get(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    // Waited for only after the pipe is drained: a child blocked on a full pipe would never exit.
    return exitedWell(child);
}

int Command::startAs(const RunAs& as, int descriptor) const {
    const pid_t child = fork();
    if (child != 0) return child;
    const int nowhere = open(kNowhere, O_WRONLY);
    // Groups change before the user, since giving up root first would forbid the rest.
    const bool ready = dup2(descriptor, STDOUT_FILENO) >= 0 && nowhere >= 0 && dup2(nowhere, STDERR_FILENO) >= 0 &&
                       setgroups(0, nullptr) == 0 && setresgid(as.gid, as.gid, as.gid) == 0 &&
                       setresuid(as.uid, as.uid, as.uid) == 0;
    if (ready) execvpe(mArguments[0], mArguments.data(), mEnvironment.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent; 127 makes exitedWell
    // false.
    _exit(127);
}

int Command::start(int descriptor) const {
    if (mAs) return startAs(*mAs, descriptor);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, descriptor, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kNowhere, O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, mArguments[0], &actions, nullptr, mArguments.data(), mEnvironment.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

}  // namespace cs2bench
