// A node of the memory store's tree: its attributes and its children, each found through a
// table that only grows (see IdTable). Owned by the store's node table, and lives as long
// as the store; changed under the store's write lock, read by any thread without one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "persist/src/IdTable.h"
#include "persist/src/StoredValue.h"

namespace kez::ctlrsvc::persistlib {

struct MemoryNode {
    // Where an attribute's value is: what it holds now, or nullptr while absent. A value is
    // read inside a ReadSection (see there). On lines of its own, so that a write to one
    // attribute costs the readers of another nothing.
    struct alignas(128) Slot {
        std::atomic<const StoredValue*> value{nullptr};
    };

    MemoryNode() = default;
    ~MemoryNode() {
        for (const auto& slot : slots) delete slot->value.load(std::memory_order_relaxed);
    }
    MemoryNode(const MemoryNode&) = delete;
    MemoryNode& operator=(const MemoryNode&) = delete;

    std::int64_t key = 0;
    std::int32_t id = 0;
    bool isRoot = false;
    IdTable<Slot> attributes;
    IdTable<MemoryNode> children;
    // The slots that attributes leads to; the writer's alone.
    std::vector<std::unique_ptr<Slot>> slots;
};

}  // namespace kez::ctlrsvc::persistlib
