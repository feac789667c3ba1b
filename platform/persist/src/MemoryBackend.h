// A settings tree held in memory, for tests and for hosts that need no persistence.
// Thread-safe: a read takes no lock and waits for no writer (see ReadSection), nor does a
// write outside a transaction to an attribute that has its slot (see AttributeSlots); a write
// that makes a slot or a child, or a write in a transaction, takes the write lock. A rollback
// puts the previous values back.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "persist/StoreBackend.h"
#include "persist/src/GrowingTable.h"
#include "persist/src/MemoryNode.h"

namespace kez::ctlrsvc::persistlib {

class MemoryBackend : public StoreBackend {
public:
    MemoryBackend();
    ~MemoryBackend() override;

    NodeKey rootKey() override;
    NodeKey child(NodeKey parent, std::int32_t id) override;
    bool hasAttribute(NodeKey node, std::int32_t id) override;
    RemAttributeValue getRecord(NodeKey node, std::int32_t id) override;
    bool getBool(NodeKey node, std::int32_t id) override;
    std::string getString(NodeKey node, std::int32_t id) override;
    void setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) override;
    void setString(NodeKey node, std::int32_t id, const std::string& text) override;
    void setBool(NodeKey node, std::int32_t id, bool flag) override;
    void beginTransaction() override;
    // The tree lives in this process alone, so there is no other process to be isolated
    // from; reads inside it see the writes of other threads as they land.
    void beginReadTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() noexcept override;

private:
    using Slot = MemoryNode::Slot;
    struct Undo {
        Slot* slot;
        // What the slot held before, kept from retirement until the transaction ends.
        const StoredValue* previous;
    };

    MemoryNode& nodeAt(NodeKey key) const;
    // The value of attribute id, or nullptr; what it leads to is read only inside a ReadSection.
    static const StoredValue* valueOf(const MemoryNode& node, std::int32_t id) noexcept;
    template <class T>
    T read(NodeKey key, std::int32_t id, const char* kind);
    template <class T>
    void write(NodeKey key, std::int32_t id, const T& value);
    // Publishes value in slot and answers what it held.
    static const StoredValue* replace(Slot& slot, const StoredValue* value) noexcept;
    static void retire(const StoredValue* value) noexcept;
    // Ends the transaction, retiring what its undo list holds. Under mWriting.
    void endTransaction() noexcept;

    GrowingTable<MemoryNode> mNodes;
    std::mutex mWriting;
    // Changed under mWriting; a write that sees it clear takes no lock.
    std::atomic<bool> mInTransaction{false};
    std::vector<Undo> mUndo;
};

}  // namespace kez::ctlrsvc::persistlib
