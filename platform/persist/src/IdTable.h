// A node's ids (of attributes or of children) and the Target each leads to: a hash table
// that only grows, read by any thread without a lock while one writer at a time (under the
// store's lock) adds ids. Each table it outgrows stays until it ends, so that no reader ever
// meets freed memory; together they hold about as much again as the table in use.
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
    ~IdTable() { delete mTable.load(std::memory_order_relaxed); }
    IdTable(const IdTable&) = delete;
    IdTable& operator=(const IdTable&) = delete;

    // What id leads to, or nullptr.
    Target* find(std::int32_t id) const noexcept {
        const Table* table = mTable.load(std::memory_order_acquire);
        if (table == nullptr) return nullptr;
        for (std::size_t place = table->first(id);; place = table->next(place)) {
            const Entry& entry = table->entries[place];
            Target* target = entry.target.load(std::memory_order_acquire);
            if (target == nullptr || entry.id.load(std::memory_order_relaxed) == id) return target;
        }
    }

    // Makes id, which it lacks, lead to target. The writer's.
    void add(std::int32_t id, Target* target) {
        Table* table = mTable.load(std::memory_order_relaxed);
        if (table == nullptr || 2 * (mCount + 1) > table->size()) {
            table = new Table(table != nullptr ? table->bits + 1 : kFirstBits, table);
            mTable.store(table, std::memory_order_release);
        }
        table->put(id, target);
        ++mCount;
    }

private:
    static constexpr int kFirstBits = 4;

    struct Entry {
        std::atomic<std::int32_t> id{0};
        // Set after id, so that a reader that sees it sees id too; nullptr while free.
        std::atomic<Target*> target{nullptr};
    };
    // Open addressing, with at least half the entries free. Holds what it outgrew.
    struct Table {
        Table(int tableBits, Table* previous)
            : bits(tableBits), entries(std::make_unique<Entry[]>(std::size_t{1} << tableBits)), outgrown(previous) {
            if (previous == nullptr) return;
            for (std::size_t place = 0; place < previous->size(); ++place) {
                const Entry& entry = previous->entries[place];
                if (Target* target = entry.target.load(std::memory_order_relaxed))
                    put(entry.id.load(std::memory_order_relaxed), target);
            }
        }
        std::size_t size() const noexcept { return std::size_t{1} << bits; }
        // Fibonacci hashing: the top bits of the id times 2^32 over the golden ratio.
        std::size_t first(std::int32_t id) const noexcept {
            return (static_cast<std::uint32_t>(id) * 2654435769u) >> (32 - bits);
        }
        std::size_t next(std::size_t place) const noexcept { return (place + 1) & (size() - 1); }
        void put(std::int32_t id, Target* target) noexcept {
            std::size_t place = first(id);
            while (entries[place].target.load(std::memory_order_relaxed) != nullptr) place = next(place);
            entries[place].id.store(id, std::memory_order_relaxed);
            entries[place].target.store(target, std::memory_order_release);
        }

        int bits;
        std::unique_ptr<Entry[]> entries;
        std::unique_ptr<Table> outgrown;
    };

    // None until the first id.
    std::atomic<Table*> mTable{nullptr};
    std::size_t mCount = 0;
};

}  // namespace kez::ctlrsvc::persistlib
