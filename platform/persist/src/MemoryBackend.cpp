#include "persist/src/MemoryBackend.h"

#include <memory>

#include "persist/src/ReadSection.h"
#include "persist/src/RetiredList.h"
#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// In the order of StoredValue::Kind.
constexpr const char* kKindNames[] = {kTextKind, kFlagKind, kRecordKind};

// How read<T> knows and copies each kind.
template <class T>
struct KindOf;
template <>
struct KindOf<std::string> {
    static constexpr StoredValue::Kind kind = StoredValue::Kind::Text;
    static std::string copy(const StoredValue& value) { return value.text(); }
};
template <>
struct KindOf<bool> {
    static constexpr StoredValue::Kind kind = StoredValue::Kind::Flag;
    static bool copy(const StoredValue& value) { return value.flag(); }
};
template <>
struct KindOf<RemAttributeValue> {
    static constexpr StoredValue::Kind kind = StoredValue::Kind::Record;
    static RemAttributeValue copy(const StoredValue& value) { return value.record(); }
};

}  // namespace

MemoryBackend::MemoryBackend() {
    mNodes.add([](MemoryNode& root) { root.isRoot = true; });
}

MemoryBackend::~MemoryBackend() {
    for (const Undo& undo : mUndo) delete undo.previous;
}

MemoryNode& MemoryBackend::nodeAt(NodeKey key) const {
    MemoryNode* node = mNodes.find(key);
    if (node == nullptr) throw noNodeWithKey(key);
    return *node;
}

NodeKey MemoryBackend::rootKey() { return 0; }

NodeKey MemoryBackend::child(NodeKey parent, std::int32_t id) {
    if (const MemoryNode* found = nodeAt(parent).children.find(id)) return found->key;
    const std::lock_guard<std::mutex> lock(mWriting);
    MemoryNode& node = nodeAt(parent);
    if (const MemoryNode* found = node.children.find(id)) return found->key;
    const NodeKey key = mNodes.size();
    mNodes.add([key, id](MemoryNode& made) {
        made.key = key;
        made.id = id;
    });
    node.children.add(id, mNodes.find(key));
    return key;
}

const StoredValue* MemoryBackend::valueOf(const MemoryNode& node, std::int32_t id) noexcept {
    const Slot* slot = node.attributes.find(id);
    return slot != nullptr ? slot->value.load(std::memory_order_seq_cst) : nullptr;
}

// Looks at the value's pointer, never at the value, so needs no section.
bool MemoryBackend::hasAttribute(NodeKey node, std::int32_t id) { return valueOf(nodeAt(node), id) != nullptr; }

template <class T>
T MemoryBackend::read(NodeKey key, std::int32_t id, const char* kind) {
    const MemoryNode& node = nodeAt(key);
    const ReadSection section;
    const StoredValue* value = valueOf(node, id);
    if (value == nullptr) throw noAttribute(nodeName(node.isRoot, node.id), id);
    if (value->kind() != KindOf<T>::kind)
        throw otherKind(nodeName(node.isRoot, node.id), id, kKindNames[static_cast<int>(value->kind())], kind);
    return KindOf<T>::copy(*value);
}

RemAttributeValue MemoryBackend::getRecord(NodeKey node, std::int32_t id) {
    return read<RemAttributeValue>(node, id, kRecordKind);
}

bool MemoryBackend::getBool(NodeKey node, std::int32_t id) { return read<bool>(node, id, kFlagKind); }

std::string MemoryBackend::getString(NodeKey node, std::int32_t id) { return read<std::string>(node, id, kTextKind); }

MemoryBackend::Slot& MemoryBackend::slotFor(MemoryNode& node, std::int32_t id) {
    if (Slot* found = node.attributes.find(id)) return *found;
    node.slots.push_back(std::make_unique<Slot>());
    Slot& slot = *node.slots.back();
    node.attributes.add(id, &slot);
    return slot;
}

const StoredValue* MemoryBackend::replace(Slot& slot, const StoredValue* value) noexcept {
    return slot.value.exchange(value, std::memory_order_seq_cst);
}

void MemoryBackend::retire(const StoredValue* value) noexcept {
    if (value != nullptr) RetiredList::retire(value, value->bytes());
}

// A write that races with the start of a transaction, and so takes no lock, lands as if made
// just before the transaction began or within it.
template <class T>
void MemoryBackend::write(NodeKey key, std::int32_t id, const T& value) {
    std::unique_ptr<const StoredValue> made = StoredValue::make(value);
    MemoryNode& node = nodeAt(key);
    Slot* existing = node.attributes.find(id);
    if (existing != nullptr && !mInTransaction.load(std::memory_order_acquire)) {
        retire(replace(*existing, made.release()));
        return;
    }
    const std::lock_guard<std::mutex> lock(mWriting);
    Slot& slot = slotFor(node, id);
    if (!mInTransaction.load(std::memory_order_relaxed)) {
        retire(replace(slot, made.release()));
        return;
    }
    mUndo.push_back(Undo{&slot, nullptr});
    mUndo.back().previous = replace(slot, made.release());
}

void MemoryBackend::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    write(node, id, record);
}

void MemoryBackend::setString(NodeKey node, std::int32_t id, const std::string& text) { write(node, id, text); }

void MemoryBackend::setBool(NodeKey node, std::int32_t id, bool flag) { write(node, id, flag); }

void MemoryBackend::beginTransaction() {
    const std::lock_guard<std::mutex> lock(mWriting);
    if (mInTransaction.load(std::memory_order_relaxed)) throw StoreError("persist: a transaction is already open");
    mInTransaction.store(true, std::memory_order_release);
}

void MemoryBackend::beginReadTransaction() {}

void MemoryBackend::endTransaction() noexcept {
    for (const Undo& undo : mUndo) retire(undo.previous);
    mUndo.clear();
    mInTransaction.store(false, std::memory_order_release);
}

void MemoryBackend::commitTransaction() {
    const std::lock_guard<std::mutex> lock(mWriting);
    endTransaction();
}

// Each slot gets back what it held, newest change first; what it held meanwhile is retired.
void MemoryBackend::rollbackTransaction() noexcept {
    const std::lock_guard<std::mutex> lock(mWriting);
    for (auto undo = mUndo.rbegin(); undo != mUndo.rend(); ++undo) {
        retire(replace(*undo->slot, undo->previous));
        undo->previous = nullptr;
    }
    endTransaction();
}

}  // namespace kez::ctlrsvc::persistlib
