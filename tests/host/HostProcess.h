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

class HostProcess {
public:
    // Starts cs2-host (beside this test program) with arguments in directory; storeVariable,
    // when not empty, becomes CS2_STORE.
    HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                const std::string& storeVariable = {});
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    HostResult wait();

    // The program beside this one.
    static std::filesystem::path besideTests(const std::string& program);

private:
    std::filesystem::path mOut;
    std::filesystem::path mErr;
    pid_t mPid = -1;
};

}  // namespace cs2hosttest
