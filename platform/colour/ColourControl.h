// The one vocabulary of names for the colour-interface enumerations: what operator<<
// writes and what hosts accept and show. Static tables, read-only, thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KezExport.h"
#include "colour/ColorI.h"
#include "colour/PrintQualitySettings.h"

namespace kez::iface::colour {

struct ValueName {
    std::int32_t value;
    const char* name;
};

// The named values of one enumeration, in increasing value order.
struct KEZ_EXPORT ValueNames {
    const ValueName* first;
    std::size_t count;

    const ValueName* begin() const noexcept { return first; }
    const ValueName* end() const noexcept { return first + count; }
    // The name of value, or null when it has none.
    const char* nameOf(std::int32_t value) const noexcept;
};

template <class Enumeration>
ValueNames valueNames() noexcept;

template <>
KEZ_EXPORT ValueNames valueNames<printqualitysettings::RenderingIntent>() noexcept;
template <>
KEZ_EXPORT ValueNames valueNames<printqualitysettings::OverruleEmbeddedProfileIntent>() noexcept;
template <>
KEZ_EXPORT ValueNames valueNames<printqualitysettings::ForceBlackOverprint>() noexcept;
template <>
KEZ_EXPORT ValueNames valueNames<printqualitysettings::ImageMoireReduction>() noexcept;
template <>
KEZ_EXPORT ValueNames valueNames<colori::MaximumCoveragePriority>() noexcept;

}  // namespace kez::iface::colour
