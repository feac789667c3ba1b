// Reading without a lock what writers may replace at any time: a thread keeps its reads of
// shared values inside a ReadSection, and writers free what they replaced only once every
// section that could still hold it has ended (RetiredList). Process-wide, for every store;
// a section belongs to its thread, and sections do not nest.
#pragma once

#include <atomic>
#include <cstdint>

namespace kez::ctlrsvc::persistlib {

// A reading thread's mark: 0 between its sections, else the epoch its section began in.
// Written by its thread alone, on cache lines of its own (two, so that the adjacent-line
// prefetcher never couples two marks): readers write no line another reader reads.
struct alignas(128) ReaderMark {
    std::atomic<std::uint64_t> epoch{0};
    // Held by a live thread; a thread that ends gives its mark back for the next one.
    std::atomic<bool> taken{true};
    // Whether the looking thread fences for the reader (see ReaderFence); the same for every mark.
    bool light = false;
    // Fixed before the mark is published at the head of the list.
    ReaderMark* next = nullptr;
};

// Counted from 1 and moved on by writers before they look at the marks; on lines of its own.
struct alignas(128) EpochClock {
    std::atomic<std::uint64_t> epoch{1};
};

// Within a section, load the pointers that writers replace with memory_order_seq_cst, so
// that each load is ordered after the section's mark; what they lead to may be read until
// the section ends. Beginning a section writes only the thread's own mark: with light marks
// it has no fence either (see ReaderFence).
class ReadSection {
public:
    ReadSection();
    ~ReadSection() { mMark.epoch.store(0, std::memory_order_release); }
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;

    inline static EpochClock sClock;
    // Every mark made, newest first; marks live as long as the process.
    inline static std::atomic<ReaderMark*> sMarks{nullptr};

private:
    struct MarkLease;
    // Once per thread: a mark given back by an ended thread, or a new one.
    static ReaderMark& takeMark();

    // Read on every section, so addressed directly rather than through the dynamic loader:
    // the programs that use this library link it, and a few bytes of static TLS are also
    // there for a library that is only loaded later.
    inline static thread_local ReaderMark* tMark __attribute__((tls_model("initial-exec"))) = nullptr;

    ReaderMark& mMark;
};

inline ReadSection::ReadSection() : mMark(tMark != nullptr ? *tMark : takeMark()) {
    const std::uint64_t epoch = sClock.epoch.load(std::memory_order_seq_cst);
    if (mMark.light) {
        // Ordered before the section's loads by the barrier of the thread that looks at the
        // marks (see RetiredList); the compiler keeps the order as written.
        mMark.epoch.store(epoch, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        // Sequentially consistent with the writers' look at the marks (see RetiredList).
        mMark.epoch.store(epoch, std::memory_order_seq_cst);
    }
}

}  // namespace kez::ctlrsvc::persistlib
