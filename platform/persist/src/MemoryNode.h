// A node of the memory store's tree: its attributes' slots (see AttributeSlots) and its
// children, found through a table that only grows (see IdTable). Owned by the store's node
// table, and lives as long as the store; changed under the store's write lock, read by any
// thread without one.
#pragma once

#include <cstdint>

#include "persist/src/AttributeSlots.h"
#include "persist/src/IdTable.h"

namespace kez::ctlrsvc::persistlib {

struct MemoryNode {
    using Slot = AttributeSlots::Slot;

    std::int64_t key = 0;
    std::int32_t id = 0;
    bool isRoot = false;
    AttributeSlots attributes;
    IdTable<MemoryNode> children;
};

}  // namespace kez::ctlrsvc::persistlib
