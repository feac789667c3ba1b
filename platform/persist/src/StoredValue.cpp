/*
 * Places a value and its text or record in one block: make allocates room for both, and the
 * constructor fills the space behind the object. Flags need no such space and come from two
 * objects made once.
 */
#include "persist/src/StoredValue.h"

#include <cstring>
#include <new>
#include <utility>

namespace kez::ctlrsvc::persistlib {

StoredValue::StoredValue(const std::string& text) noexcept : mKind(Kind::Text), mLength(text.size()) {
    // No closing zero is stored; text() goes by mLength, so zero bytes inside a text survive.
    std::memcpy(behind(), text.data(), text.size());
}

StoredValue::StoredValue(bool flag) noexcept : mKind(Kind::Flag), mFlag(flag) {}

// The length is taken here, before the body moves the record's text away.
StoredValue::StoredValue(RemAttributeValue&& record) noexcept : mKind(Kind::Record), mLength(record.mText.size()) {
    new (behind()) RemAttributeValue(std::move(record));
}

StoredValue::~StoredValue() {
    // The record was built by placement new, so it must be destroyed by hand.
    if (mKind == Kind::Record) std::launder(static_cast<RemAttributeValue*>(behind()))->~RemAttributeValue();
}

StoredValue::Made StoredValue::make(const std::string& text) {
    void* memory = ::operator new(sizeof(StoredValue) + text.size());
    return Made(new (memory) StoredValue(text));
}

StoredValue::Made StoredValue::make(bool flag) {
    static const StoredValue* const kFlags[] = {new StoredValue(false), new StoredValue(true)};
    return Made(kFlags[flag ? 1 : 0]);
}

// The record is copied before the value's memory is taken, so that a copy that throws leaves
// nothing behind.
StoredValue::Made StoredValue::make(const RemAttributeValue& record) {
    RemAttributeValue copy = record;
    void* memory = ::operator new(sizeof(StoredValue) + sizeof(RemAttributeValue));
    return Made(new (memory) StoredValue(std::move(copy)));
}

}  // namespace kez::ctlrsvc::persistlib
