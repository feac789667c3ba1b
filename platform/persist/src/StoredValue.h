// An attribute's value as the memory store keeps it: a text, a flag or a value record, made
// once and never changed, so that readers copy it without a lock while a writer replaces it
// with another (see RetiredList). One allocation holds the value and, behind it, its text or
// its record, kept whole so that a read copies it in one step.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "persist/src/RetiredList.h"

namespace kez::ctlrsvc::persistlib {

class StoredValue final : public Retirable {
public:
    // The order of the kind names in messages.
    enum class Kind : std::uint8_t { Text, Flag, Record };

    // Frees a value, but neither of the two flags: each is made once, shared by every slot that
    // holds it and kept to the process's end, so that writing a flag allocates nothing and
    // reading one meets memory that no writer changes.
    struct Release {
        void operator()(const StoredValue* value) const noexcept {
            if (value != nullptr && !value->shared()) delete value;
        }
    };
    using Made = std::unique_ptr<const StoredValue, Release>;

    static Made make(const std::string& text);
    static Made make(bool flag);
    static Made make(const RemAttributeValue& record);
    ~StoredValue() override;
    // Frees what make allocated.
    static void operator delete(void* memory) { ::operator delete(memory); }

    Kind kind() const noexcept { return mKind; }
    // Whether this is one of the two flags, which nothing retires or frees.
    bool shared() const noexcept { return mKind == Kind::Flag; }
    // The value as written; each only for its own kind.
    std::string text() const { return std::string(static_cast<const char*>(behind()), mLength); }
    bool flag() const noexcept { return mFlag; }
    const RemAttributeValue& record() const noexcept {
        return *std::launder(static_cast<const RemAttributeValue*>(behind()));
    }
    // About what it holds, in bytes.
    std::size_t bytes() const noexcept { return sizeof(StoredValue) + mLength; }

private:
    explicit StoredValue(const std::string& text) noexcept;
    explicit StoredValue(bool flag) noexcept;
    explicit StoredValue(RemAttributeValue&& record) noexcept;
    // The space make allocated right behind the value, for a text's bytes or a record.
    void* behind() noexcept { return this + 1; }
    const void* behind() const noexcept { return this + 1; }

    Kind mKind;
    bool mFlag = false;
    // The length of a text, or of a record's text.
    std::size_t mLength = 0;
};

static_assert(sizeof(StoredValue) % alignof(RemAttributeValue) == 0, "a record behind a value must be aligned");

}  // namespace kez::ctlrsvc::persistlib
