// The store's typed value record: a persisted enumeration value with its type code and
// name. Its layout is a boundary format shared with the store. A record is a plain value
// owned by whoever built or requested it; construction touches no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Interfaces/PersistTypes.h"
#include "diag/Diagnostics.h"

namespace kez::ctlrsvc::persistlib {

class RemAttributeValue {
public:
    // Each records value with its enumeration's type code and name, traced at level 3.
    explicit RemAttributeValue(RemIntentEnum value);
    explicit RemAttributeValue(RemImageMoireReductionEnum value);
    explicit RemAttributeValue(RemOverruleEmbeddedProfileIntentEnum value);
    explicit RemAttributeValue(RemColorModeEnum value);
    explicit RemAttributeValue(RemBlackOverPrintEnum value);
    explicit RemAttributeValue(RemMaximumCoveragePriorityEnum value);

    // The store's way to give back a record exactly as it was kept.
    static RemAttributeValue stored(std::int32_t valueType, std::int32_t enumValue, std::string text);

    // What records built here carry in mReserved and in the four bytes after mEnumValue.
    static constexpr std::int32_t kFill = 0;

    std::int32_t mReserved;
    std::int32_t mValueType;
    std::int32_t mEnumValue;
    std::int32_t mPadding;
    std::string mText;

private:
    template <class Enumeration>
    RemAttributeValue(Enumeration value, std::int32_t valueType, const char* traceFormat);
    struct StoredTag {};
    RemAttributeValue(StoredTag, std::int32_t valueType, std::int32_t enumValue, std::string text);
};

static_assert(sizeof(RemAttributeValue) == 48, "record size is part of the store's format");
static_assert(alignof(RemAttributeValue) == 8, "record alignment is part of the store's format");
static_assert(offsetof(RemAttributeValue, mValueType) == 4, "type code offset is part of the store's format");
static_assert(offsetof(RemAttributeValue, mEnumValue) == 8, "value offset is part of the store's format");
static_assert(offsetof(RemAttributeValue, mText) == 16, "name offset is part of the store's format");

// mText is built from the name, which copies it more cheaply than assigning it to an empty text.
template <class Enumeration>
inline RemAttributeValue::RemAttributeValue(Enumeration value, std::int32_t valueType, const char* traceFormat)
    : mReserved(kFill), mValueType(kFill), mEnumValue(value), mPadding(kFill), mText(ToString(value)) {
    mValueType = valueType;
    if (trace_enabled(3) != 0) {
        const dus_message_t message = dus_trc_msg(traceFormat, mEnumValue);
        dus_trc_log(__FILE__, __LINE__, "kez::ctlrsvc::persistlib::RemAttributeValue::RemAttributeValue",
                    kez::ctlrsvc::kColorComponent, message);
    }
}

inline RemAttributeValue::RemAttributeValue(RemIntentEnum value)
    : RemAttributeValue(value, 94, "Constructor ( RemIntentEnum )  %d") {}
inline RemAttributeValue::RemAttributeValue(RemImageMoireReductionEnum value)
    : RemAttributeValue(value, 96, "Constructor ( RemImageMoireReductionEnum )  %d") {}
inline RemAttributeValue::RemAttributeValue(RemOverruleEmbeddedProfileIntentEnum value)
    : RemAttributeValue(value, 97, "Constructor ( RemOverruleEmbeddedProfileIntentEnum )  %d") {}
inline RemAttributeValue::RemAttributeValue(RemColorModeEnum value)
    : RemAttributeValue(value, 99, "Constructor ( RemColorModeEnum )  %d") {}
inline RemAttributeValue::RemAttributeValue(RemBlackOverPrintEnum value)
    : RemAttributeValue(value, 113, "Constructor ( RemBlackOverPrintEnum )  %d") {}
inline RemAttributeValue::RemAttributeValue(RemMaximumCoveragePriorityEnum value)
    : RemAttributeValue(value, 133, "Constructor ( RemMaximumCoveragePriorityEnum )  %d") {}

inline RemAttributeValue::RemAttributeValue(StoredTag, std::int32_t valueType, std::int32_t enumValue, std::string text)
    : mReserved(kFill), mValueType(valueType), mEnumValue(enumValue), mPadding(kFill), mText(std::move(text)) {}

inline RemAttributeValue RemAttributeValue::stored(std::int32_t valueType, std::int32_t enumValue, std::string text) {
    return RemAttributeValue(StoredTag{}, valueType, enumValue, std::move(text));
}

}  // namespace kez::ctlrsvc::persistlib
