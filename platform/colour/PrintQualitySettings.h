// Print-quality enumerations of the colour interface, as the colour server speaks them.
// Values are fixed numbers; operator<< writes each value's name (colour/ColourControl.h), or its
// number when it has none. Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "KezExport.h"

namespace kez::iface::printqualitysettings {

// Numbered as the ICC profile format numbers rendering intents.
enum class RenderingIntent : std::int32_t {
    Perceptual = 0,
    RelativeColorimetric = 1,
    Saturation = 2,
    AbsoluteColorimetric = 3,
};

enum class OverruleEmbeddedProfileIntent : std::int32_t {
    Off = 0,
    RenderingIntent = 1,
    ProfileAndRenderingIntent = 2,
};

enum class ForceBlackOverprint : std::int32_t {
    Off = 0,
    Text = 1,
    TextAndGraphics = 2,
    DisableText = 3,
};

enum class ImageMoireReduction : std::int32_t {
    Off = 0,
    Normal = 1,
    Strong = 2,
    Stronger = 3,
};

KEZ_EXPORT std::ostream& operator<<(std::ostream& out, const RenderingIntent& value);
KEZ_EXPORT std::ostream& operator<<(std::ostream& out, const OverruleEmbeddedProfileIntent& value);
KEZ_EXPORT std::ostream& operator<<(std::ostream& out, const ForceBlackOverprint& value);
KEZ_EXPORT std::ostream& operator<<(std::ostream& out, const ImageMoireReduction& value);

}  // namespace kez::iface::printqualitysettings
