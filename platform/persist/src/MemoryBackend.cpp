#include "persist/src/MemoryBackend.h"

#include <mutex>
#include <shared_mutex>

#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// In the order of Value's alternatives.
constexpr const char* kKindNames[] = {kTextKind, kFlagKind, kRecordKind};

}  // namespace

MemoryBackend::MemoryBackend() { mNodes.push_back(Node{0, true, {}, {}}); }

MemoryBackend::Node& MemoryBackend::nodeAt(NodeKey key) {
    if (key < 0 || static_cast<std::size_t>(key) >= mNodes.size()) throw noNodeWithKey(key);
    return mNodes[static_cast<std::size_t>(key)];
}

NodeKey MemoryBackend::rootKey() { return 0; }

NodeKey MemoryBackend::child(NodeKey parent, std::int32_t id) {
    {
        std::shared_lock<StripedSharedMutex> lock(mMutex);
        const Node& node = nodeAt(parent);
        const auto found = node.children.find(id);
        if (found != node.children.end()) return found->second;
    }
    std::unique_lock<StripedSharedMutex> lock(mMutex);
    const auto inserted = nodeAt(parent).children.emplace(id, static_cast<NodeKey>(mNodes.size()));
    if (inserted.second) mNodes.push_back(Node{id, false, {}, {}});
    return inserted.first->second;
}

bool MemoryBackend::hasAttribute(NodeKey node, std::int32_t id) {
    std::shared_lock<StripedSharedMutex> lock(mMutex);
    return nodeAt(node).attributes.count(id) != 0;
}

template <class T>
T MemoryBackend::read(NodeKey key, std::int32_t id, const char* kind) {
    std::shared_lock<StripedSharedMutex> lock(mMutex);
    const Node& node = nodeAt(key);
    const auto found = node.attributes.find(id);
    if (found == node.attributes.end()) throw noAttribute(nodeName(node.isRoot, node.id), id);
    if (const T* value = std::get_if<T>(&found->second)) return *value;
    throw otherKind(nodeName(node.isRoot, node.id), id, kKindNames[found->second.index()], kind);
}

RemAttributeValue MemoryBackend::getRecord(NodeKey node, std::int32_t id) {
    return read<RemAttributeValue>(node, id, kRecordKind);
}

bool MemoryBackend::getBool(NodeKey node, std::int32_t id) { return read<bool>(node, id, kFlagKind); }

std::string MemoryBackend::getString(NodeKey node, std::int32_t id) { return read<std::string>(node, id, kTextKind); }

void MemoryBackend::rememberForRollback(NodeKey key, std::int32_t id, const Attributes& attributes) {
    if (!mInTransaction) return;
    const auto found = attributes.find(id);
    mUndo.push_back(Undo{key, id, found == attributes.end() ? std::nullopt : std::optional<Value>(found->second)});
}

template <class T>
void MemoryBackend::write(NodeKey key, std::int32_t id, const T& value) {
    std::unique_lock<StripedSharedMutex> lock(mMutex);
    Attributes& attributes = nodeAt(key).attributes;
    rememberForRollback(key, id, attributes);
    // Over a value of the same kind this assigns in place, reusing the text's storage.
    attributes.insert_or_assign(id, value);
}

void MemoryBackend::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    write(node, id, record);
}

void MemoryBackend::setString(NodeKey node, std::int32_t id, const std::string& text) { write(node, id, text); }

void MemoryBackend::setBool(NodeKey node, std::int32_t id, bool flag) { write(node, id, flag); }

void MemoryBackend::beginTransaction() {
    std::unique_lock<StripedSharedMutex> lock(mMutex);
    if (mInTransaction) throw StoreError("persist: a transaction is already open");
    mInTransaction = true;
    mUndo.clear();
}

void MemoryBackend::beginReadTransaction() {}

void MemoryBackend::commitTransaction() {
    std::unique_lock<StripedSharedMutex> lock(mMutex);
    mInTransaction = false;
    mUndo.clear();
}

void MemoryBackend::rollbackTransaction() noexcept {
    std::unique_lock<StripedSharedMutex> lock(mMutex);
    for (auto undo = mUndo.rbegin(); undo != mUndo.rend(); ++undo) {
        auto& attributes = mNodes[static_cast<std::size_t>(undo->node)].attributes;
        if (undo->previous)
            attributes.insert_or_assign(undo->id, std::move(*undo->previous));
        else
            attributes.erase(undo->id);
    }
    mInTransaction = false;
    mUndo.clear();
}

}  // namespace kez::ctlrsvc::persistlib
