// A settings tree held in memory, for tests and for hosts that need no persistence.
// Thread-safe: readers share a lock, writers take it alone. A transaction keeps an undo
// list and restores the previous values when it is rolled back.
#pragma once

#include <map>
#include <optional>
#include <shared_mutex>
#include <variant>
#include <vector>

#include "persist/StoreBackend.h"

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
    void removeAttribute(NodeKey node, std::int32_t id) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() noexcept override;

private:
    using Value = std::variant<std::string, bool, RemAttributeValue>;
    struct Node {
        std::int32_t id;
        bool isRoot;
        std::map<std::int32_t, NodeKey> children;
        std::map<std::int32_t, Value> attributes;
    };
    struct Undo {
        NodeKey node;
        std::int32_t id;
        std::optional<Value> previous;
    };

    template <class T>
    T read(NodeKey node, std::int32_t id, const char* kind);
    void write(NodeKey node, std::int32_t id, std::optional<Value> value);
    Node& nodeAt(NodeKey key);

    std::shared_mutex mMutex;
    std::vector<Node> mNodes;
    bool mInTransaction = false;
    std::vector<Undo> mUndo;
};

}  // namespace kez::ctlrsvc::persistlib
