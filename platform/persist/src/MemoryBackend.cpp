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

// Raises the error for a key that names no node; out of line, as is refuseRead, so that the
// operations' own path stays short.
[[noreturn, gnu::cold]] void refuseKey(NodeKey key) { throw noNodeWithKey(key); }

// What a read of attribute id of node raises when it finds value, absent or of another kind
// than wanted; called inside the read's section.
[[noreturn, gnu::cold]] void refuseRead(const MemoryNode& node, std::int32_t id, const StoredValue* value,
                                        const char* wanted) {
    const std::string name = nodeName(node.isRoot, node.id);
    if (value == nullptr) throw noAttribute(name, id);
    throw otherKind(name, id, kKindNames[static_cast<int>(value->kind())], wanted);
}

}  // namespace

MemoryBackend::MemoryBackend() {
    mNodes.add([](MemoryNode& root) { root.isRoot = true; });
}

MemoryBackend::~MemoryBackend() {
    for (const Undo& undo : mUndo) StoredValue::Release()(undo.previous);
}

MemoryNode& MemoryBackend::nodeAt(NodeKey key) const {
    MemoryNode* node = mNodes.find(key);
    if (node == nullptr) refuseKey(key);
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
    if (value == nullptr || value->kind() != KindOf<T>::kind) refuseRead(node, id, value, kind);
    return KindOf<T>::copy(*value);
}

RemAttributeValue MemoryBackend::getRecord(NodeKey node, std::int32_t id) {
    return read<RemAttributeValue>(node, id, kRecordKind);
}

bool MemoryBackend::getBool(NodeKey node, std::int32_t id) { return read<bool>(node, id, kFlagKind); }

std::string MemoryBackend::getString(NodeKey node, std::int32_t id) { return read<std::string>(node, id, kTextKind); }

const StoredValue* MemoryBackend::replace(Slot& slot, const StoredValue* value) noexcept {
    return slot.value.exchange(value, std::memory_order_seq_cst);
}

void MemoryBackend::retire(const StoredValue* value) noexcept {
    if (value != nullptr && !value->shared()) RetiredList::retire(value, value->bytes());
}

// A write that races with the start of a transaction, and so takes no lock, lands as if made
// just before the transaction began or within it.
template <class T>
void MemoryBackend::write(NodeKey key, std::int32_t id, const T& value) {
    StoredValue::Made made = StoredValue::make(value);
    MemoryNode& node = nodeAt(key);
    Slot* existing = node.attributes.find(id);
    if (existing != nullptr && !mInTransaction.load(std::memory_order_acquire)) {
        retire(replace(*existing, made.release()));
        return;
    }
    const std::lock_guard<std::mutex> lock(mWriting);
    Slot& slot = node.attributes.slotFor(id);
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
