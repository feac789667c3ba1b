// A node's ids (of its children, and of attributes past those found by index) and the Target
// each leads to: a hash table that only grows, read by any thread without a lock while one
// writer at a time (under the store's lock) adds ids. Each table it outgrows stays until it
// ends, so that no reader ever meets freed memory; together they hold about as much again as
// the table in use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kez::ctlrsvc::persistlib {

template <class Target>
class IdTable {
public:
    IdTable() = default;
    ~IdTable() { delete mTable; }
    IdTable(const IdTable&) = delete;
    IdTable& operator=(const IdTable&) = delete;

    // What id leads to, or nullptr. One load finds the table in use and its size.
    Target* find(std::int32_t id) const noexcept {
        const std::uintptr_t published = mPublished.load(std::memory_order_acquire);
        if (published == 0) return nullptr;
        const auto bits = static_cast<int>(published & kBitsMask);
        const auto* entries = reinterpret_cast<const Entry*>(published & ~kBitsMask);
        const std::size_t mask = (std::size_t{1} << bits) - 1;
        for (std::size_t place = first(id, bits);; place = (place + 1) & mask) {
            const Entry& entry = entries[place];
            Target* target = entry.target.load(std::memory_order_acquire);
            if (target == nullptr || entry.id.load(std::memory_order_relaxed) == id) return target;
        }
    }

    // Makes id, which it lacks, lead to target. The writer's.
    void add(std::int32_t id, Target* target) {
        if (mTable == nullptr || 2 * (mCount + 1) > mTable->size()) {
            mTable = new Table(mTable != nullptr ? mTable->bits + 1 : kFirstBits, mTable);
            mPublished.store(
                reinterpret_cast<std::uintptr_t>(mTable->entries) | static_cast<std::uintptr_t>(mTable->bits),
                std::memory_order_release);
        }
        mTable->put(id, target);
        ++mCount;
    }

private:
    static constexpr int kFirstBits = 4;
    // The low bits of the published word: the table's size, as a power of two.
    static constexpr std::uintptr_t kBitsMask = 63;

    // Aligned to its size, so that skipping entries reaches any boundary of the table's.
    struct alignas(16) Entry {
        std::atomic<std::int32_t> id{0};
        // Set after id, so that a reader that sees it sees id too; nullptr while free.
        std::atomic<Target*> target{nullptr};
    };
    // Open addressing, with at least half the entries free. Holds what it outgrew. Its
    // entries start on a boundary of kBitsMask + 1 bytes, so that their address leaves the
    // low bits free for the size.
    struct Table {
        static constexpr std::size_t kSlack = (kBitsMask + 1) / sizeof(Entry);
        static_assert((kBitsMask + 1) % sizeof(Entry) == 0, "entries must fit the boundary");

        Table(int tableBits, Table* previous)
            : bits(tableBits),
              storage(std::make_unique<Entry[]>(size() + kSlack)),
              entries(aligned(storage.get())),
              outgrown(previous) {
            if (previous == nullptr) return;
            for (std::size_t place = 0; place < previous->size(); ++place) {
                const Entry& entry = previous->entries[place];
                if (Target* target = entry.target.load(std::memory_order_relaxed))
                    put(entry.id.load(std::memory_order_relaxed), target);
            }
        }
        std::size_t size() const noexcept { return std::size_t{1} << bits; }
        static Entry* aligned(Entry* first) noexcept {
            const auto address = reinterpret_cast<std::uintptr_t>(first);
            return first + (((kBitsMask + 1) - (address & kBitsMask)) & kBitsMask) / sizeof(Entry);
        }
        void put(std::int32_t id, Target* target) noexcept {
            std::size_t place = first(id, bits);
            while (entries[place].target.load(std::memory_order_relaxed) != nullptr) place = (place + 1) & (size() - 1);
            entries[place].id.store(id, std::memory_order_relaxed);
            entries[place].target.store(target, std::memory_order_release);
        }

        int bits;
        std::unique_ptr<Entry[]> storage;
        Entry* entries;
        std::unique_ptr<Table> outgrown;
    };

    // Fibonacci hashing: the top bits of the id times 2^32 over the golden ratio.
    static std::size_t first(std::int32_t id, int bits) noexcept {
        return (static_cast<std::uint32_t>(id) * 2654435769u) >> (32 - bits);
    }

    // The entries of the table in use with its bits in the low bits; 0 until the first id.
    std::atomic<std::uintptr_t> mPublished{0};
    // The writer's.
    Table* mTable = nullptr;
    std::size_t mCount = 0;
};

}  // namespace kez::ctlrsvc::persistlib
