// Colour-interface enumerations outside print quality, as the colour server speaks them.
// operator<< writes each value's name (colour/ColourControl.h), or its number when it has none.
// Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "KezExport.h"

namespace kez::iface::colori {

enum class MaximumCoveragePriority : std::int32_t {
    Color = 0,
    Resolution = 1,
};

KEZ_EXPORT std::ostream& operator<<(std::ostream& out, const MaximumCoveragePriority& value);

}  // namespace kez::iface::colori
