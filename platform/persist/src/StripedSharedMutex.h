// A reader-writer lock whose readers scale across threads: one stripe per thread slot, each
// on cache lines of its own. A reader locks only its thread's stripe, a writer every stripe
// in order, so readers on different threads write no common cache line. Owned by what it
// guards; meets the SharedMutex requirements (std::shared_lock, std::unique_lock).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>

namespace kez::ctlrsvc::persistlib {

class StripedSharedMutex {
public:
    StripedSharedMutex();
    ~StripedSharedMutex();
    StripedSharedMutex(const StripedSharedMutex&) = delete;
    StripedSharedMutex& operator=(const StripedSharedMutex&) = delete;

    // Exclusive: waits for every reader, and keeps new ones out while it waits.
    void lock();
    void unlock() noexcept;
    // Shared: waits only for a writer.
    void lock_shared();
    void unlock_shared() noexcept;

private:
    // Two cache lines, so that the adjacent-line prefetcher never couples two stripes.
    struct alignas(128) Stripe {
        pthread_rwlock_t lock;
    };

    static constexpr std::size_t kMaxStripes = 64;
    static std::size_t stripesForThisMachine() noexcept;
    static std::size_t threadOrdinal() noexcept;
    // Once per thread. Hidden, with its state: how numbers are handed out is no part of the
    // library's interface.
    __attribute__((visibility("hidden"))) static std::size_t takeOrdinal(std::atomic<std::size_t>& next) noexcept;
    Stripe& stripeOfThisThread() noexcept { return mStripes[threadOrdinal() & (mCount - 1)]; }
    static void check(int result, const char* what);

    std::size_t mCount;
    std::unique_ptr<Stripe[]> mStripes;
};

// A power of two, at least the number of hardware threads (up to kMaxStripes), so that
// every thread of a fully busy machine has a stripe of its own.
inline std::size_t StripedSharedMutex::stripesForThisMachine() noexcept {
    const std::size_t threads = std::thread::hardware_concurrency();
    std::size_t count = 1;
    while (count < threads && count < kMaxStripes) count *= 2;
    return count;
}

// A thread's number, taken when it first locks and fixed for its life. Threads alive at the
// same time hold distinct numbers (up to kMaxStripes of them), however many came and went
// before: a thread takes the lowest free number and gives it back when it ends.
inline std::size_t StripedSharedMutex::threadOrdinal() noexcept {
    // Counts the threads that found every number taken; they are numbered from kMaxStripes on.
    static std::atomic<std::size_t> next{0};
    // Read on every lock and unlock, so addressed directly rather than through the dynamic
    // loader: the programs that use this library link it, and a few bytes of static TLS are
    // also there for a library that is only loaded later.
    static thread_local const std::size_t ordinal __attribute__((tls_model("initial-exec"))) = takeOrdinal(next);
    return ordinal;
}

inline std::size_t StripedSharedMutex::takeOrdinal(std::atomic<std::size_t>& next) noexcept {
    static std::atomic<bool> taken[kMaxStripes] = {};
    struct GivenBackAtThreadEnd {
        std::size_t ordinal;
        ~GivenBackAtThreadEnd() { taken[ordinal].store(false, std::memory_order_release); }
    };
    for (std::size_t ordinal = 0; ordinal < kMaxStripes; ++ordinal) {
        bool expected = false;
        if (taken[ordinal].compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            static thread_local const GivenBackAtThreadEnd lease{ordinal};
            return lease.ordinal;
        }
    }
    // The rest share stripes.
    return kMaxStripes + next.fetch_add(1, std::memory_order_relaxed);
}

inline void StripedSharedMutex::check(int result, const char* what) {
    if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

inline StripedSharedMutex::StripedSharedMutex()
    : mCount(stripesForThisMachine()), mStripes(std::make_unique<Stripe[]>(mCount)) {
    pthread_rwlockattr_t attributes;
    check(pthread_rwlockattr_init(&attributes), "pthread_rwlockattr_init");
    // Readers re-lock at once and all the time; without writer preference a write could wait forever.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    for (std::size_t i = 0; i < mCount; ++i)
        check(pthread_rwlock_init(&mStripes[i].lock, &attributes), "pthread_rwlock_init");
    pthread_rwlockattr_destroy(&attributes);
}

inline StripedSharedMutex::~StripedSharedMutex() {
    for (std::size_t i = 0; i < mCount; ++i) pthread_rwlock_destroy(&mStripes[i].lock);
}

inline void StripedSharedMutex::lock() {
    for (std::size_t i = 0; i < mCount; ++i) {
        const int result = pthread_rwlock_wrlock(&mStripes[i].lock);
        if (result != 0) {
            while (i > 0) pthread_rwlock_unlock(&mStripes[--i].lock);
            check(result, "pthread_rwlock_wrlock");
        }
    }
}

inline void StripedSharedMutex::unlock() noexcept {
    for (std::size_t i = mCount; i > 0; --i) pthread_rwlock_unlock(&mStripes[i - 1].lock);
}

inline void StripedSharedMutex::lock_shared() {
    check(pthread_rwlock_rdlock(&stripeOfThisThread().lock), "pthread_rwlock_rdlock");
}

inline void StripedSharedMutex::unlock_shared() noexcept { pthread_rwlock_unlock(&stripeOfThisThread().lock); }

}  // namespace kez::ctlrsvc::persistlib
