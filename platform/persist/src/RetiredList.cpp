#include "persist/src/RetiredList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "persist/src/ReadSection.h"
#include "persist/src/ReaderFence.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// How much a thread retires before it looks at the readers' marks again: often enough that
// little memory waits (and what it frees is still in the cache), seldom enough that the look
// costs a write little. The readers' barrier interrupts every running thread of the process,
// so it costs the more the more threads run: after each look a thread sets how many things it
// retires before the next, so that the barrier costs each about kBarrierPerRetired.
constexpr std::size_t kMostPerLook = 4096;
constexpr std::chrono::nanoseconds kBarrierPerRetired{1};
constexpr std::size_t kBytesPerLook = std::size_t{1} << 20;

// What ended threads left, chained from the newest; taken whole by the next look.
std::atomic<const Retirable*> gLeftOver{nullptr};

// Each thread's list. Trivially destroyed, so usable to the thread's very end; addressed
// directly rather than through the dynamic loader (see ReadSection).
thread_local RetiredList tList __attribute__((tls_model("initial-exec")));

// The oldest epoch that an open section began in, or now when none is open. Each load is
// sequentially consistent, after the retired things' unlinking and the epoch's move: a
// section whose mark this misses begins later in that order, and so loads what replaced them.
// Light marks have no fence of their own; the readers' barrier before this look stands for it.
std::uint64_t oldestOpenSection(std::uint64_t now) noexcept {
    std::uint64_t oldest = now;
    for (const ReaderMark* mark = ReadSection::sMarks.load(std::memory_order_acquire); mark != nullptr;
         mark = mark->next) {
        const std::uint64_t epoch = mark->epoch.load(std::memory_order_seq_cst);
        if (epoch != 0 && epoch < oldest) oldest = epoch;
    }
    return oldest;
}

}  // namespace

struct RetiredList::ThreadEnd {
    ~ThreadEnd() { tList.end(); }
};

void RetiredList::begin() noexcept {
    mBegun = true;
    static thread_local const ThreadEnd atThreadEnd;
}

// A section that could have loaded retired began no later than retired was unlinked, so in
// an epoch no later than the one read here.
void RetiredList::retire(const Retirable* retired, std::size_t bytes) noexcept {
    if (retired == nullptr) return;
    retired->mRetiredIn = ReadSection::sClock.epoch.load(std::memory_order_seq_cst);
    retired->mRetiredBytes = bytes;
    retired->mNextRetired = nullptr;
    RetiredList& list = tList;
    if (list.mEnded) {
        leave(retired, retired);
        return;
    }
    if (!list.mBegun) list.begin();
    list.add(retired);
    ++list.mCountSinceLook;
    list.mBytesSinceLook += bytes;
    if (list.mCountSinceLook >= list.mCountPerLook || list.mBytesSinceLook >= kBytesPerLook) list.look();
    // A list longer than two batches frees two things a retirement instead of one, and catches up.
    list.release(list.mLength > 2 * list.mCountPerLook ? 2 : 1);
}

void RetiredList::end() noexcept {
    mEnded = true;
    look();
    release(SIZE_MAX);
    if (mOldest != nullptr) leave(mOldest, mNewest);
}

void RetiredList::leave(const Retirable* first, const Retirable* last) noexcept {
    const Retirable* head = gLeftOver.load(std::memory_order_relaxed);
    do {
        last->mNextRetired = head;
    } while (!gLeftOver.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

void RetiredList::add(const Retirable* first) noexcept {
    (mNewest != nullptr ? mNewest->mNextRetired : mOldest) = first;
    for (const Retirable* thing = first; thing != nullptr; thing = thing->mNextRetired) {
        mNewest = thing;
        ++mLength;
        mBytes += thing->mRetiredBytes;
    }
}

void RetiredList::look() noexcept {
    if (gLeftOver.load(std::memory_order_relaxed) != nullptr) {
        if (const Retirable* left = gLeftOver.exchange(nullptr, std::memory_order_acquire)) add(left);
    }
    const std::uint64_t now = ReadSection::sClock.epoch.fetch_add(1, std::memory_order_seq_cst) + 1;
    mCountSinceLook = 0;
    mBytesSinceLook = 0;
    if (readersFenceLightly()) {
        const auto start = std::chrono::steady_clock::now();
        // Without the barrier that light marks need, the marks prove nothing: nothing more is
        // freed until a look that has it.
        if (!fenceReaders()) return;
        const auto perRetired = (std::chrono::steady_clock::now() - start) / kBarrierPerRetired;
        mCountPerLook = std::clamp<std::size_t>(static_cast<std::size_t>(perRetired), kFewestPerLook, kMostPerLook);
    }
    mFreeBefore = oldestOpenSection(now);
}

void RetiredList::release(std::size_t count) noexcept {
    while (mOldest != nullptr && mOldest->mRetiredIn < mFreeBefore && (count > 0 || mBytes > kBytesPerLook)) {
        const Retirable* thing = mOldest;
        mOldest = thing->mNextRetired;
        --mLength;
        mBytes -= thing->mRetiredBytes;
        delete thing;
        if (count > 0) --count;
    }
    if (mOldest == nullptr) mNewest = nullptr;
}

}  // namespace kez::ctlrsvc::persistlib
