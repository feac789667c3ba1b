// The settings page as the serve benchmarks meet it: cs2-host serve as a whole process on a
// scratch store of its own (a password set, a session logged in), or cs2_bench_hello, the same
// library's static hello handler, each on a loopback port it chose; and clients of either that
// send what the page sends. Made on the main thread while benchmarks are registered, stopped
// (SIGTERM) and waited for on destruction; clients may be made on any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "PageClient.h"
#include "ScratchStore.h"

namespace cs2bench {

// A server program started with words, running until destruction.
class ServedProcess {
public:
    // Waits for the line that ends with the URL served; std::runtime_error when none comes.
    explicit ServedProcess(const std::vector<std::string>& words);
    ~ServedProcess();
    ServedProcess(const ServedProcess&) = delete;
    ServedProcess& operator=(const ServedProcess&) = delete;

    int port() const noexcept { return mPort; }
    // The process's resident set (VmRSS), in KiB.
    long residentKiB() const;
    // A client with keep-alive and without Nagle's delay, as a browser's connection is, that
    // sends fields with every request.
    std::unique_ptr<PageClient> client(PageClient::Fields fields = {}) const;

private:
    pid_t mPid = -1;
    int mOutput = -1;  // kept open: serve ends once the reader of its output has gone
    int mPort = 0;
};

class ServedPage {
public:
    // Logs in once (the server's first request); std::runtime_error when that fails.
    ServedPage();

    const ServedProcess& process() const noexcept { return *mProcess; }
    // A client of the session, sending the page's Origin and the session's cookie and CSRF
    // token with every request.
    std::unique_ptr<PageClient> signedIn() const;

private:
    ScratchStore mStore;
    std::unique_ptr<ServedProcess> mProcess;
    PageClient::Fields mSession;
};

}  // namespace cs2bench
