/*
 * Holds one publication and its running number under a mutex, and wakes waiting streams when
 * either a newer one arrives or the events close. Each join that returned true needs exactly one
 * leave, or the count of streams drifts.
 */
#include "host/serve/LiveEvents.h"

namespace cs2host::serve {

bool LiveEvents::join() {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mStreams >= kMostStreams) return false;
    ++mStreams;
    return true;
}

void LiveEvents::leave() {
    const std::lock_guard<std::mutex> lock(mMutex);
    --mStreams;
}

std::shared_ptr<const std::string> LiveEvents::next(std::uint64_t& seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition is checked before waiting, so a publication made between two calls is not
    // missed. Closing wins over an unseen one.
    if (!mChanged.wait_for(lock, timeout, [&] { return mClosed || mNumber > seen; }) || mClosed) return nullptr;
    // Jumps to the newest: from 3 to 6, say, skipping 4 and 5.
    seen = mNumber;
    return mNewest;
}

std::uint64_t LiveEvents::newest() {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mNumber;
}

void LiveEvents::publish(std::shared_ptr<const std::string> data) {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mNewest = std::move(data);
        ++mNumber;
    }
    mChanged.notify_all();
}

void LiveEvents::close() {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
    }
    mChanged.notify_all();
}

bool LiveEvents::closed() {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mClosed;
}

}  // namespace cs2host::serve
