// What a converter's failed translation reports: how reports name the five tables'
// converters, and a check of a whole report (component, header, line of the failed check,
// operation name, message). Fixed texts, written once for every suite. Stateless.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lang/LangControl.h"

namespace cs2test {

inline constexpr const char* kRenderingIntentConverterName =
    "kez::lang::Converter<enum kez::iface::printqualitysettings::RenderingIntent,enum RemIntentEnum>";
inline constexpr const char* kMaximumCoveragePriorityConverterName =
    "kez::lang::Converter<enum kez::iface::colori::MaximumCoveragePriority,enum RemMaximumCoveragePriorityEnum>";
inline constexpr const char* kForceBlackOverprintConverterName =
    "kez::lang::Converter<enum kez::iface::printqualitysettings::ForceBlackOverprint,enum RemBlackOverPrintEnum>";
inline constexpr const char* kImageMoireReductionConverterName =
    "kez::lang::Converter<enum kez::iface::printqualitysettings::ImageMoireReduction,enum "
    "RemImageMoireReductionEnum>";
inline constexpr const char* kOverruleEmbeddedProfileIntentConverterName =
    "kez::lang::Converter<enum kez::iface::printqualitysettings::OverruleEmbeddedProfileIntent,enum "
    "RemOverruleEmbeddedProfileIntentEnum>";

enum class Translation { Convert, Rconvert };

// "Conversion from <valueText> not found: [<failed check>]"
std::string conversionMessage(Translation translation, const std::string& valueText);

// Success when report is the one that translation on converterName makes for a value
// written as valueText, at a line of the converter's header that holds the failed check.
::testing::AssertionResult isConverterReport(const std::optional<kez::lang::AssertionReport>& report,
                                             Translation translation, const std::string& converterName,
                                             const std::string& valueText);

}  // namespace cs2test
