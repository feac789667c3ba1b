// Stops the server on SIGINT or SIGTERM: the two are blocked in the thread that makes this
// (and so in every thread it starts afterwards) and waited for by a thread of its own, which
// calls stop once. The mask is restored on destruction. Made and destroyed on one thread.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace cs2host::serve {

class SignalStop {
public:
    explicit SignalStop(std::function<void()> stop);
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

private:
    sigset_t mSignals{};
    sigset_t mSaved{};
    std::atomic<bool> mDone{false};
    std::thread mWaiter;
};

}  // namespace cs2host::serve
