#include "host/serve/LiveEvents.h"

namespace cs2host::serve {

bool LiveEvents::displaceOldestOf(const std::string& session) {
    Stream* oldest = nullptr;
    std::size_t open = 0;
    for (auto& [ticket, stream] : mStreams) {
        if (stream.session != session || stream.displaced) continue;
        if (oldest == nullptr) oldest = &stream;
        ++open;
    }
    if (open < kMostStreamsPerSession) return false;
    oldest->displaced = true;
    return true;
}

bool LiveEvents::displacedLocked(Ticket ticket) const {
    const auto found = mStreams.find(ticket);
    return found == mStreams.end() || found->second.displaced;
}

LiveEvents::Ticket LiveEvents::join(const std::string& session) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto hasPlace = [&] { return mClosed || mStreams.size() < kMostStreams; };
    if (displaceOldestOf(session)) {
        mChanged.notify_all();
        mChanged.wait_for(lock, kTakeOver, hasPlace);
    }
    if (mClosed || !hasPlace()) return kNone;
    mStreams.emplace(++mLastTicket, Stream{session});
    return mLastTicket;
}

void LiveEvents::leave(Ticket ticket) {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mStreams.erase(ticket) == 0) return;
    }
    mChanged.notify_all();
}

bool LiveEvents::displaced(Ticket ticket) {
    const std::lock_guard<std::mutex> lock(mMutex);
    return displacedLocked(ticket);
}

std::shared_ptr<const std::string> LiveEvents::next(Ticket ticket, std::uint64_t& seen,
                                                    std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto woken = [&] { return mClosed || displacedLocked(ticket) || mNumber > seen; };
    if (!mChanged.wait_for(lock, timeout, woken) || mClosed || displacedLocked(ticket)) return nullptr;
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
