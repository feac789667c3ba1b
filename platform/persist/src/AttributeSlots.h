// Where a node's attributes are: for each id a slot that holds its value, found by index for
// ids from 0 to kDirectIds - 1 (one load to the slot's group, none to the slot) and through a
// hash table for any other. Owned by its node; slots never move and live as long as it. One
// writer at a time makes slots (under the store's lock); any thread finds them without one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "persist/src/IdTable.h"
#include "persist/src/StoredValue.h"

namespace kez::ctlrsvc::persistlib {

class AttributeSlots {
public:
    // What an attribute holds now, or nullptr while absent; read inside a ReadSection (see
    // there). On lines of its own, so that a write to one attribute costs the readers of
    // another nothing. Frees what it holds when it ends.
    struct alignas(128) Slot {
        Slot() = default;
        ~Slot() { StoredValue::Release()(value.load(std::memory_order_relaxed)); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        std::atomic<const StoredValue*> value{nullptr};
    };

    AttributeSlots() = default;
    ~AttributeSlots() {
        for (const auto& group : mGroups) delete group.load(std::memory_order_relaxed);
    }
    AttributeSlots(const AttributeSlots&) = delete;
    AttributeSlots& operator=(const AttributeSlots&) = delete;

    // The slot of id, or nullptr while it has none.
    Slot* find(std::int32_t id) const noexcept {
        if (__builtin_expect(static_cast<std::uint32_t>(id) >= kDirectIds, 0)) return findOther(id);
        Group* group = mGroups[static_cast<std::uint32_t>(id) >> kGroupBits].load(std::memory_order_acquire);
        return group != nullptr ? &group->slots[static_cast<std::uint32_t>(id) & (kGroupSize - 1)] : nullptr;
    }

    // The slot of id, made (with the others of its group) when it has none. The writer's.
    Slot& slotFor(std::int32_t id) {
        if (Slot* found = find(id)) return *found;
        if (static_cast<std::uint32_t>(id) < kDirectIds) {
            auto made = std::make_unique<Group>();
            Slot& slot = made->slots[static_cast<std::uint32_t>(id) & (kGroupSize - 1)];
            mGroups[static_cast<std::uint32_t>(id) >> kGroupBits].store(made.release(), std::memory_order_release);
            return slot;
        }
        mOtherSlots.push_back(std::make_unique<Slot>());
        Slot& slot = *mOtherSlots.back();
        mOthers.add(id, &slot);
        return slot;
    }

private:
    static constexpr int kGroupBits = 4;
    static constexpr std::uint32_t kGroupSize = 1u << kGroupBits;
    // The attributes' ids run up to a few hundred.
    static constexpr std::uint32_t kDirectIds = 1024;

    struct Group {
        Slot slots[kGroupSize];
    };

    // Out of line, so that the direct ids' path stays short.
    [[gnu::noinline]] Slot* findOther(std::int32_t id) const noexcept { return mOthers.find(id); }

    std::atomic<Group*> mGroups[kDirectIds / kGroupSize] = {};
    IdTable<Slot> mOthers;
    // The slots that mOthers leads to; the writer's alone.
    std::vector<std::unique_ptr<Slot>> mOtherSlots;
};

}  // namespace kez::ctlrsvc::persistlib
