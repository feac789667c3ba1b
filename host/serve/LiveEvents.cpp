/*
 * Tracks the open streams by ticket and wakes them through one condition variable. A stream joins,
 * calls next repeatedly with the number it has seen, and must leave at its end: displacing or
 * refusing only marks its entry, which keeps its place until leave erases it. When next gives
 * null, the caller learns from displaced, refusal and closed whether to end or to wait again.
 */
#include "host/serve/LiveEvents.h"

namespace cs2host::serve {

bool LiveEvents::displaceOldestOf(const std::string& session) {
    Stream* oldest = nullptr;
    std::size_t open = 0;
    for (auto& [ticket, stream] : mStreams) {
        // Streams already displaced are on their way out and not counted. Tickets ascend in the
        // map, so the first match is the oldest: with four open, it is marked, and three and the
        // new one remain.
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
        // The wait releases mMutex, so that the displaced stream can leave; with fewer than
        // kMostStreams entries it returns at once.
        mChanged.wait_for(lock, kTakeOver, hasPlace);
    }
    if (mClosed || !hasPlace()) return kNone;
    // Incremented first, so tickets start at 1 and never equal kNone.
    mStreams.emplace(++mLastTicket, Stream{session, false, nullptr});
    return mLastTicket;
}

void LiveEvents::leave(Ticket ticket) {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mStreams.erase(ticket) == 0) return;
    }
    // Wakes a join that waits for a place.
    mChanged.notify_all();
}

bool LiveEvents::endedLocked(Ticket ticket) const {
    const auto found = mStreams.find(ticket);
    return found == mStreams.end() || found->second.displaced || found->second.refusal;
}

bool LiveEvents::displaced(Ticket ticket) {
    const std::lock_guard<std::mutex> lock(mMutex);
    return displacedLocked(ticket);
}

void LiveEvents::refuseAll(const std::string& why) {
    {
        const auto shared = std::make_shared<const std::string>(why);
        const std::lock_guard<std::mutex> lock(mMutex);
        // Marks only the streams open now; one that joins later starts without a refusal.
        for (auto& [ticket, stream] : mStreams) stream.refusal = shared;
    }
    mChanged.notify_all();
}

std::shared_ptr<const std::string> LiveEvents::refusal(Ticket ticket) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mStreams.find(ticket);
    return found == mStreams.end() ? nullptr : found->second.refusal;
}

std::shared_ptr<const std::string> LiveEvents::next(Ticket ticket, std::uint64_t& seen,
                                                    std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto woken = [&] { return mClosed || endedLocked(ticket) || mNumber > seen; };
    // The end of a stream goes before news: a closed, displaced or refused one gets null even when
    // a newer publication is there. On null, seen stays as it was.
    if (!mChanged.wait_for(lock, timeout, woken) || mClosed || endedLocked(ticket)) return nullptr;
    // With seen 3 and mNumber 6, the caller gets the sixth, and 4 and 5 are skipped.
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
        // Data and number change under one lock, so that next pairs each number with its own data.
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
