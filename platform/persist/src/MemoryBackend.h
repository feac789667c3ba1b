// A settings tree held in memory, for tests and for hosts that need no persistence.
// Thread-safe, with reads that scale: a reader locks only its own thread's stripe of the
// tree's lock, a writer locks them all. A transaction keeps an undo list and restores the
// previous values when it is rolled back.
#pragma once

#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "persist/StoreBackend.h"
#include "persist/src/StripedSharedMutex.h"

namespace kez::ctlrsvc::persistlib {

class MemoryBackend : public StoreBackend {
public:
    MemoryBackend();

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
    using Value = std::variant<std::string, bool, RemAttributeValue>;
    using Attributes = std::map<std::int32_t, Value>;
    struct Node {
        std::int32_t id;
        bool isRoot;
        std::map<std::int32_t, NodeKey> children;
        Attributes attributes;
    };
    struct Undo {
        NodeKey node;
        std::int32_t id;
        std::optional<Value> previous;
    };

    template <class T>
    T read(NodeKey node, std::int32_t id, const char* kind);
    template <class T>
    void write(NodeKey node, std::int32_t id, const T& value);
    // Inside an open transaction, notes what attribute id holds now. Call under the exclusive lock.
    void rememberForRollback(NodeKey node, std::int32_t id, const Attributes& attributes);
    Node& nodeAt(NodeKey key);

    StripedSharedMutex mMutex;
    std::vector<Node> mNodes;
    bool mInTransaction = false;
    std::vector<Undo> mUndo;
};

}  // namespace kez::ctlrsvc::persistlib
