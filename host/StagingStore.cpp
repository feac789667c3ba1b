/*
 * Stands between a reader and a store and can answer for one attribute with a recorded value.
 * stage() puts the value in mStaged and returns a guard whose end empties it again. The typed
 * reads ask staged() first and go to the store beneath when it returns null; writes and
 * transactions go straight beneath.
 */
#include "StagingStore.h"

#include <limits>

#include "persist/StoreError.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::DamagedAttribute;
using Kind = kez::ctlrsvc::persistlib::RecordedValue::Kind;

// How messages name the kinds, in the order of RecordedValue::Kind.
constexpr const char* kKindNames[] = {"absent", "a text", "a flag", "a value record"};

const char* kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// Narrows a recorded 64-bit part to the 32 bits a record holds; 2147483648 raises DamagedAttribute
// instead of wrapping to a negative number.
std::int32_t fitted(std::int64_t part, const char* what) {
    if (part < std::numeric_limits<std::int32_t>::min() || part > std::numeric_limits<std::int32_t>::max())
        throw DamagedAttribute(std::string("the recorded ") + what + " " + std::to_string(part) + " is beyond 32 bits");
    return static_cast<std::int32_t>(part);
}

}  // namespace

StagingStore::StagingStore(std::shared_ptr<StoreBackend> beneath) : mBeneath(std::move(beneath)) {}

// The caller must keep the guard for as long as it reads, and not beyond this store's life, as the
// guard refers to it. Staging again while a guard lives replaces the value, and the first guard to
// end clears it.
StagingStore::Staged StagingStore::stage(NodeKey node, std::int32_t id, const RecordedValue& value) {
    mStaged = Stage{node, id, value};
    return Staged(*this);
}

// The attribute is compared before the kind, so a read of another attribute never raises. The
// pointer is into mStaged and good only while the value stays staged.
const StagingStore::RecordedValue* StagingStore::staged(NodeKey node, std::int32_t id, RecordedValue::Kind kind) const {
    if (!mStaged || mStaged->node != node || mStaged->id != id) return nullptr;
    const Kind held = mStaged->value.kind;
    // An absent value fails here for every typed read: getBool then raises "the recorded value is
    // absent, not a flag".
    if (held != kind)
        throw DamagedAttribute(std::string("the recorded value is ") + kindName(held) + ", not " + kindName(kind));
    return &mStaged->value;
}

StagingStore::NodeKey StagingStore::rootKey() { return mBeneath->rootKey(); }

StagingStore::NodeKey StagingStore::child(NodeKey parent, std::int32_t id) { return mBeneath->child(parent, id); }

// A value staged as absent hides one that the store beneath holds. The kind is not checked, as the
// question is only whether there is a value.
bool StagingStore::hasAttribute(NodeKey node, std::int32_t id) {
    if (mStaged && mStaged->node == node && mStaged->id == id) return mStaged->value.kind != Kind::Absent;
    return mBeneath->hasAttribute(node, id);
}

StagingStore::RemAttributeValue StagingStore::getRecord(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Record);
    if (value == nullptr) return mBeneath->getRecord(node, id);
    return RemAttributeValue::stored(fitted(value->typeCode, "type code"), fitted(value->number, "number"),
                                     value->text);
}

bool StagingStore::getBool(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Flag);
    return value == nullptr ? mBeneath->getBool(node, id) : value->number != 0;
}

std::string StagingStore::getString(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Text);
    return value == nullptr ? mBeneath->getString(node, id) : value->text;
}

// Goes beneath even for the staged attribute, whose reads keep giving the staged value until the
// guard ends.
void StagingStore::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    mBeneath->setRecord(node, id, record);
}

void StagingStore::setString(NodeKey node, std::int32_t id, const std::string& text) {
    mBeneath->setString(node, id, text);
}

void StagingStore::setBool(NodeKey node, std::int32_t id, bool flag) { mBeneath->setBool(node, id, flag); }

void StagingStore::beginTransaction() { mBeneath->beginTransaction(); }

void StagingStore::beginReadTransaction() { mBeneath->beginReadTransaction(); }

void StagingStore::commitTransaction() { mBeneath->commitTransaction(); }

void StagingStore::rollbackTransaction() noexcept { mBeneath->rollbackTransaction(); }

}  // namespace cs2host
