// cs2-host run as a person runs it: a separate process in a directory of the test's
// choosing, with CS2_STORE as the test sets it (unset otherwise), its standard output,
// standard error and exit code kept. Start several before waiting to run them at once.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cs2hosttest {

struct HostResult {
    int exitCode;  // -1 when the host did not exit normally
    std::string out;
    std::string err;
};

// How a host process is started, where it differs from a plain run.
struct HostOptions {
    std::string storeVariable;   // not empty: becomes CS2_STORE
    std::string standardOutput;  // not empty: the file standard output goes to (say /dev/full)
    std::string standardInput;   // not empty: the file standard input comes from
    bool asNobody =
        false;  // run as the user nobody in the test's group (the test must run as root), from reachableHost()
    std::string temporaryDirectory;    // not empty: becomes TMPDIR
    std::uintmax_t fileSizeLimit = 0;  // not 0: no file grows past this many bytes (such a write fails)
    bool killedAtTheLimit = false;     // a write past fileSizeLimit kills the host (SIGXFSZ) instead
};

// The uid and gid that asNobody runs with; it is also in the group of the files the test
// makes, as a reader a store is shared with is.
constexpr uid_t kNobody = 65534;

class HostProcess {
public:
    // Starts cs2-host (beside this test program) with arguments in directory; storeVariable,
    // when not empty, becomes CS2_STORE.
    HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                const std::string& storeVariable = {});
    HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                const HostOptions& options);
    // Starts program (a name looked up in PATH) with arguments in directory as cs2-host is
    // started: a tool that reads what the build made for cs2-host (bash, man).
    HostProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& directory);
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    HostResult wait();
    // Sends the process signal (SIGKILL, say), before wait.
    void signal(int number) const;

    // The program beside this one.
    static std::filesystem::path besideTests(const std::string& program);

private:
    void start(std::vector<std::string> argv, const std::filesystem::path& directory, const HostOptions& options);

    std::filesystem::path mOut;
    std::filesystem::path mErr;
    pid_t mPid = -1;
};

}  // namespace cs2hosttest
