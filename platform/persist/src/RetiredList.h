// What writers replaced while readers may still hold it (see ReadSection): each thread keeps
// what it retired and frees each thing once every section that began before it was replaced
// has ended, a little on each retirement. A thread that ends hands what is left to the next
// thread that looks. Retiring never allocates, never throws and waits for no one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kez::ctlrsvc::persistlib {

// A thing readers reach through a pointer that writers replace. Its list fields are the
// retiring thread's alone, written once the thing is no longer published.
class Retirable {
public:
    virtual ~Retirable() = default;

private:
    friend class RetiredList;
    mutable const Retirable* mNextRetired = nullptr;
    mutable std::uint64_t mRetiredIn = 0;
    mutable std::size_t mRetiredBytes = 0;
};

class RetiredList {
public:
    // Hands retired (if any) to the calling thread's list, once the pointer that led readers
    // to it holds something else (replaced with memory_order_seq_cst); bytes is about what it
    // holds, so that large things are freed sooner.
    static void retire(const Retirable* retired, std::size_t bytes) noexcept;

private:
    struct ThreadEnd;
    // The fewest things retired between two looks, and how many a thread starts with.
    static constexpr std::size_t kFewestPerLook = 64;

    // Once per thread, at its first retirement: arranges for end() when the thread ends.
    void begin() noexcept;
    // Frees what it can, and leaves the rest to other threads.
    void end() noexcept;
    // Chains first to last in front of what ended threads left.
    static void leave(const Retirable* first, const Retirable* last) noexcept;
    // Appends the chain that starts at first.
    void add(const Retirable* first) noexcept;
    // Moves the epoch on, takes over what ended threads left, and finds what no open section
    // can hold.
    void look() noexcept;
    // Frees, oldest first, things no open section can hold: count of them, and more while the
    // list holds too many bytes.
    void release(std::size_t count) noexcept;

    bool mBegun = false;
    bool mEnded = false;
    const Retirable* mOldest = nullptr;
    const Retirable* mNewest = nullptr;
    std::size_t mLength = 0;
    std::size_t mBytes = 0;
    // Things retired in an epoch before this one are held by no open section.
    std::uint64_t mFreeBefore = 0;
    // Retired since the last look, and how many to retire before the next.
    std::size_t mCountSinceLook = 0;
    std::size_t mBytesSinceLook = 0;
    std::size_t mCountPerLook = kFewestPerLook;
};

}  // namespace kez::ctlrsvc::persistlib
