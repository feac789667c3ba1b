/*
 * Lays one in-memory value over another store. stage() fills mStaged and the Staged it returns
 * empties it again; in between, hasAttribute and the getters look there first and go to beneath()
 * for any other attribute. Writes and transactions pass the staged value by: setting the staged
 * attribute changes the store, while reads go on giving the staged value.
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

constexpr const char* kNoneBeneath = "the store could not be opened again: nothing is read or written";

const char* kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// Refuses a number that a bare cast would wrap into a plausible one: 4294967297 would become 1.
// The limits themselves pass, so 2147483647 is accepted and 2147483648 is reported as damage.
std::int32_t fitted(std::int64_t part, const char* what) {
    if (part < std::numeric_limits<std::int32_t>::min() || part > std::numeric_limits<std::int32_t>::max())
        throw DamagedAttribute(std::string("the recorded ") + what + " " + std::to_string(part) + " is beyond 32 bits");
    return static_cast<std::int32_t>(part);
}

}  // namespace

StagingStore::StagingStore(std::shared_ptr<StoreBackend> beneath) : mBeneath(std::move(beneath)) {}

kez::ctlrsvc::persistlib::StoreBackend& StagingStore::beneath() const {
    if (!mBeneath) throw kez::ctlrsvc::persistlib::StoreError(kNoneBeneath);
    return *mBeneath;
}

// Copies value, so the caller's may go at once. There is a single slot, which any Staged clears
// when it ends: were two alive together, the end of the first would also drop the second's value.
StagingStore::Staged StagingStore::stage(NodeKey node, std::int32_t id, const RecordedValue& value) {
    mStaged = Stage{node, id, value};
    return Staged(*this);
}

// The pointer leads into mStaged, so it holds only until the Staged ends or stage() is called
// again. A staged text asked for by getBool raises "the recorded value is a text, not a flag"; a
// staged absent value raises in each getter, since none asks for that kind.
const StagingStore::RecordedValue* StagingStore::staged(NodeKey node, std::int32_t id, RecordedValue::Kind kind) const {
    if (!mStaged || mStaged->node != node || mStaged->id != id) return nullptr;
    const Kind held = mStaged->value.kind;
    if (held != kind)
        throw DamagedAttribute(std::string("the recorded value is ") + kindName(held) + ", not " + kindName(kind));
    return &mStaged->value;
}

StagingStore::NodeKey StagingStore::rootKey() { return beneath().rootKey(); }

StagingStore::NodeKey StagingStore::child(NodeKey parent, std::int32_t id) { return beneath().child(parent, id); }

bool StagingStore::hasAttribute(NodeKey node, std::int32_t id) {
    // A value staged as absent hides one the store beneath may hold. No kind is checked here, so
    // this answers without raising.
    if (mStaged && mStaged->node == node && mStaged->id == id) return mStaged->value.kind != Kind::Absent;
    return beneath().hasAttribute(node, id);
}

StagingStore::RemAttributeValue StagingStore::getRecord(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Record);
    if (value == nullptr) return beneath().getRecord(node, id);
    return RemAttributeValue::stored(fitted(value->typeCode, "type code"), fitted(value->number, "number"),
                                     value->text);
}

bool StagingStore::getBool(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Flag);
    // Any number but 0 reads as true, so a recorded 2 does too.
    return value == nullptr ? beneath().getBool(node, id) : value->number != 0;
}

std::string StagingStore::getString(NodeKey node, std::int32_t id) {
    const RecordedValue* value = staged(node, id, Kind::Text);
    return value == nullptr ? beneath().getString(node, id) : value->text;
}

void StagingStore::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    beneath().setRecord(node, id, record);
}

void StagingStore::setString(NodeKey node, std::int32_t id, const std::string& text) {
    beneath().setString(node, id, text);
}

void StagingStore::setBool(NodeKey node, std::int32_t id, bool flag) { beneath().setBool(node, id, flag); }

void StagingStore::beginTransaction() { beneath().beginTransaction(); }

void StagingStore::beginReadTransaction() { beneath().beginReadTransaction(); }

void StagingStore::commitTransaction() { beneath().commitTransaction(); }

void StagingStore::rollbackTransaction() noexcept {
    // beneath() throws when there is no store, and an exception leaving a noexcept function ends
    // the program; hence the test first.
    if (mBeneath) beneath().rollbackTransaction();
}

}  // namespace cs2host
