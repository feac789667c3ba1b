// The store's persisted enumerations and their names, shared with the store.
// ToString names a value exactly as its enumerator is spelt, or reports code 11504 and
// raises the int 0 for a value without a name. Stateless and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Interfaces/ColorComponent.h"
#include "diag/Diagnostics.h"

// Each list gives an enumeration's values in order, numbered from 0; the enumerator and its
// name come from the same entry, so they cannot drift apart.
// clang-format off
#define CS2_REM_INTENT(X) \
    X(INTENT_UNKNOWN) X(INTENT_ABSOLUTE_COLORIMETRIC) X(INTENT_RELATIVE_COLORIMETRIC) X(INTENT_PERCEPTUAL) \
    X(INTENT_SATURATION)
#define CS2_REM_IMAGE_MOIRE_REDUCTION(X) \
    X(IMAGEMOIREREDUCTION_OFF) X(IMAGEMOIREREDUCTION_NORMAL) X(IMAGEMOIREREDUCTION_STRONG) \
    X(IMAGEMOIREREDUCTION_STRONGER)
#define CS2_REM_OVERRULE_EMBEDDED_PROFILE_INTENT(X) \
    X(OVERRULEEMBEDDEDPROFILEINTENT_OFF) X(OVERRULEEMBEDDEDPROFILEINTENT_RENDERING_INTENT) \
    X(OVERRULEEMBEDDEDPROFILEINTENT_PROFILE_AND_RENDERING_INTENT)
#define CS2_REM_COLOR_MODE(X) X(COLORMODE_COLOR) X(COLORMODE_MONOCHROME) X(COLORMODE_GRAY)
#define CS2_REM_BLACK_OVERPRINT(X) \
    X(BLACKOVERPRINT_OFF) X(BLACKOVERPRINT_TEXT) X(BLACKOVERPRINT_TEXTGRAPHICS) X(BLACKOVERPRINT_DISABLETEXT)
#define CS2_REM_MAXIMUM_COVERAGE_PRIORITY(X) \
    X(MAXIMUM_COVERAGE_PRIORITY_COLOR) X(MAXIMUM_COVERAGE_PRIORITY_RESOLUTION)
// clang-format on

#define CS2_REM_ENUMERATOR(name) name,
#define CS2_REM_NAME(name) #name,

enum RemIntentEnum : std::int32_t { CS2_REM_INTENT(CS2_REM_ENUMERATOR) };
enum RemImageMoireReductionEnum : std::int32_t { CS2_REM_IMAGE_MOIRE_REDUCTION(CS2_REM_ENUMERATOR) };
enum RemOverruleEmbeddedProfileIntentEnum : std::int32_t {
    CS2_REM_OVERRULE_EMBEDDED_PROFILE_INTENT(CS2_REM_ENUMERATOR)
};
enum RemColorModeEnum : std::int32_t { CS2_REM_COLOR_MODE(CS2_REM_ENUMERATOR) };
enum RemBlackOverPrintEnum : std::int32_t { CS2_REM_BLACK_OVERPRINT(CS2_REM_ENUMERATOR) };
enum RemMaximumCoveragePriorityEnum : std::int32_t { CS2_REM_MAXIMUM_COVERAGE_PRIORITY(CS2_REM_ENUMERATOR) };

namespace persisttypes_detail {

inline constexpr const char* kIntentNames[] = {CS2_REM_INTENT(CS2_REM_NAME)};
inline constexpr const char* kImageMoireReductionNames[] = {CS2_REM_IMAGE_MOIRE_REDUCTION(CS2_REM_NAME)};
inline constexpr const char* kOverruleNames[] = {CS2_REM_OVERRULE_EMBEDDED_PROFILE_INTENT(CS2_REM_NAME)};
inline constexpr const char* kColorModeNames[] = {CS2_REM_COLOR_MODE(CS2_REM_NAME)};
inline constexpr const char* kBlackOverPrintNames[] = {CS2_REM_BLACK_OVERPRINT(CS2_REM_NAME)};
inline constexpr const char* kMaximumCoveragePriorityNames[] = {CS2_REM_MAXIMUM_COVERAGE_PRIORITY(CS2_REM_NAME)};

inline constexpr int kCannotConvertCode = 11504;
inline constexpr const char* kCannotConvertFormat = "Cannot convert %d";

// The name of value in names, which lists the values 0 to N - 1. A value without a name is
// reported as made at line of this file, and raised as the int 0.
template <std::size_t N>
inline const char* nameOf(const char* const (&names)[N], std::int32_t value, int line) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) return names[value];
    const dus_message_t message = dus_sds_fatal(1, kCannotConvertCode, kCannotConvertFormat, value);
    dus_sds_log(__FILE__, line, "ToString", kez::ctlrsvc::kColorComponent, message);
    throw 0;
}

}  // namespace persisttypes_detail

#undef CS2_REM_ENUMERATOR
#undef CS2_REM_NAME

inline const char* ToString(RemIntentEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kIntentNames, value, __LINE__);
}
inline const char* ToString(RemImageMoireReductionEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kImageMoireReductionNames, value, __LINE__);
}
inline const char* ToString(RemOverruleEmbeddedProfileIntentEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kOverruleNames, value, __LINE__);
}
inline const char* ToString(RemColorModeEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kColorModeNames, value, __LINE__);
}
inline const char* ToString(RemBlackOverPrintEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kBlackOverPrintNames, value, __LINE__);
}
inline const char* ToString(RemMaximumCoveragePriorityEnum value) {
    return persisttypes_detail::nameOf(persisttypes_detail::kMaximumCoveragePriorityNames, value, __LINE__);
}
