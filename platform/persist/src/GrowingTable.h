// A table that only grows and whose elements never move: the first elements inside the
// table itself, the rest in chunks of doubling size, so that an element's key finds it in
// one step or two. Owned by the memory store; one writer at a time adds (under the store's
// lock), and any thread finds elements without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kez::ctlrsvc::persistlib {

template <class Element>
class GrowingTable {
public:
    // The element of key, or nullptr when there is none.
    Element* find(std::int64_t key) const noexcept {
        if (static_cast<std::uint64_t>(key) >= static_cast<std::uint64_t>(mSize.load(std::memory_order_acquire)))
            return nullptr;
        return &at(key);
    }

    std::int64_t size() const noexcept { return mSize.load(std::memory_order_relaxed); }

    // Makes the element of key size() ready with prepare, then shows it to finders.
    template <class Prepare>
    void add(Prepare prepare) {
        const std::int64_t key = size();
        if (key >= kInside) {
            const int chunk = chunkOf(key);
            if (!mChunks[chunk]) mChunks[chunk] = std::make_unique<Element[]>(std::size_t{1} << chunk);
        }
        prepare(at(key));
        mSize.store(key + 1, std::memory_order_release);
    }

private:
    // Elements kept inside: the first ones (a tree's root and the nodes made with it, which
    // most reads reach) are found without a load.
    static constexpr std::int64_t kInside = 64;

    // Past the inside ones, chunk c holds the 2^c elements from kInside + 2^c - 1 on.
    static int chunkOf(std::int64_t key) noexcept {
        return 63 - __builtin_clzll(static_cast<std::uint64_t>(key - kInside) + 1);
    }
    Element& at(std::int64_t key) const noexcept {
        if (__builtin_expect(key < kInside, 1)) return mInside[key];
        const int chunk = chunkOf(key);
        return mChunks[chunk][static_cast<std::size_t>(key - kInside) + 1 - (std::size_t{1} << chunk)];
    }

    // Mutable as the chunks' elements are: finding an element gives it to change.
    mutable Element mInside[kInside];
    std::unique_ptr<Element[]> mChunks[64];
    std::atomic<std::int64_t> mSize{0};
};

}  // namespace kez::ctlrsvc::persistlib
