// An attribute's value as the memory store keeps it: a text, a flag or a value record, made
// once and never changed, so that readers copy it without a lock while a writer replaces it
// with another (see RetiredList). One allocation holds the value and its text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "persist/src/RetiredList.h"

namespace kez::ctlrsvc::persistlib {

class StoredValue final : public Retirable {
public:
    // The order of the kind names in messages.
    enum class Kind : std::uint8_t { Text, Flag, Record };

    static std::unique_ptr<const StoredValue> make(const std::string& text);
    static std::unique_ptr<const StoredValue> make(bool flag);
    static std::unique_ptr<const StoredValue> make(const RemAttributeValue& record);
    // Frees what make allocated.
    static void operator delete(void* memory) { ::operator delete(memory); }

    Kind kind() const noexcept { return mKind; }
    // The value as written; each only for its own kind. Text and record copy just their text.
    std::string text() const { return std::string(chars(), mLength); }
    bool flag() const noexcept { return mFlag; }
    RemAttributeValue record() const { return RemAttributeValue::stored(mValueType, mEnumValue, text()); }
    // About what it holds, in bytes.
    std::size_t bytes() const noexcept { return sizeof(StoredValue) + mLength; }

private:
    StoredValue(Kind kind, bool flag, const RemAttributeValue* record, const std::string& text) noexcept;
    static std::unique_ptr<const StoredValue> make(Kind kind, bool flag, const RemAttributeValue* record,
                                                   const std::string& text);
    // The text's bytes, right behind the value in its allocation.
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }

    Kind mKind;
    bool mFlag;
    std::int32_t mValueType;
    std::int32_t mEnumValue;
    std::size_t mLength;
};

}  // namespace kez::ctlrsvc::persistlib
