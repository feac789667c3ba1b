/*
 * Turns the first SIGINT or SIGTERM into a call of stop on an ordinary thread, free of the limits
 * on signal handlers.
 */
#include "host/serve/SignalStop.h"

#include <ctime>

namespace cs2host::serve {

namespace {

// How often the waiter looks whether it is still needed.
constexpr long kLookNanoseconds = 200'000'000;

}  // namespace

SignalStop::SignalStop(std::function<void()> stop) {
    sigemptyset(&mSignals);
    sigaddset(&mSignals, SIGINT);
    sigaddset(&mSignals, SIGTERM);
    // Done before the waiter starts, which inherits this mask: sigtimedwait needs its signals
    // blocked.
    pthread_sigmask(SIG_BLOCK, &mSignals, &mSaved);
    mWaiter = std::thread([this, stop = std::move(stop)] {
        const timespec look{0, kLookNanoseconds};
        while (!mDone.load()) {
            if (sigtimedwait(&mSignals, nullptr, &look) > 0) {
                stop();
                return;
            }
        }
    });
}

SignalStop::~SignalStop() {
    // The waiter notices within one look, about 200 ms, unless stop is still running.
    mDone.store(true);
    mWaiter.join();
    pthread_sigmask(SIG_SETMASK, &mSaved, nullptr);
}

}  // namespace cs2host::serve
