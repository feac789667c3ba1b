#include "persist/src/StoredValue.h"

#include <cstring>
#include <new>

namespace kez::ctlrsvc::persistlib {

namespace {

const std::string kNoText;

}  // namespace

StoredValue::StoredValue(Kind kind, bool flag, const RemAttributeValue* record, const std::string& text) noexcept
    : mKind(kind),
      mFlag(flag),
      mValueType(record != nullptr ? record->mValueType : 0),
      mEnumValue(record != nullptr ? record->mEnumValue : 0),
      mLength(text.size()) {
    std::memcpy(reinterpret_cast<char*>(this + 1), text.data(), text.size());
}

std::unique_ptr<const StoredValue> StoredValue::make(Kind kind, bool flag, const RemAttributeValue* record,
                                                     const std::string& text) {
    void* memory = ::operator new(sizeof(StoredValue) + text.size());
    return std::unique_ptr<const StoredValue>(new (memory) StoredValue(kind, flag, record, text));
}

std::unique_ptr<const StoredValue> StoredValue::make(const std::string& text) {
    return make(Kind::Text, false, nullptr, text);
}

std::unique_ptr<const StoredValue> StoredValue::make(bool flag) { return make(Kind::Flag, flag, nullptr, kNoText); }

std::unique_ptr<const StoredValue> StoredValue::make(const RemAttributeValue& record) {
    return make(Kind::Record, false, &record, record.mText);
}

}  // namespace kez::ctlrsvc::persistlib
