/*
 * Keeps one table that pairs each factory value as a store writes it with the value shown for it.
 * The table is built on the first call of factorySettings. The other two public functions read it:
 * one looks up a shown value by id, the other fills a new memory store.
 */
#include "persist/src/FactorySettings.h"

#include "colour/ColorI.h"
#include "colour/PrintQualitySettings.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "persist/src/MemoryBackend.h"

namespace kez::ctlrsvc::persistlib {

namespace {

using iface::colori::MaximumCoveragePriority;
using iface::printqualitysettings::ForceBlackOverprint;
using iface::printqualitysettings::ImageMoireReduction;
using iface::printqualitysettings::OverruleEmbeddedProfileIntent;
using iface::printqualitysettings::RenderingIntent;

// The number of an enumeration value, as the colour server's enumerations give it.
template <class Enumeration>
ShownValue number(Enumeration value) {
    return ShownValue(static_cast<std::int32_t>(value));
}

// The type of a row's second value picks the setter that fillWithFactorySettings calls: setString,
// setBool or setRecord. So 485 is written as a flag and 381 as a record, though both are shown as
// false.
FactoryNode makeFactorySettings() {
    // A std::string, since by C++17's original variant rules a bare literal would become the bool
    // alternative.
    const std::string empty;
    const ShownValue none(empty);
    const ShownValue off(false);
    // clang-format off
    return FactoryNode{
        {171, 134},
        {
            {446, empty, none},
            {449, RemAttributeValue(INTENT_PERCEPTUAL), number(RenderingIntent::Perceptual)},
            {447, empty, none},
            {450, RemAttributeValue(INTENT_RELATIVE_COLORIMETRIC), number(RenderingIntent::RelativeColorimetric)},
            {381, RemAttributeValue(COLORMODE_COLOR), off},
            {485, false, off},
            {486, RemAttributeValue(IMAGEMOIREREDUCTION_OFF), number(ImageMoireReduction::Off)},
            {481, false, off},
            {451, false, off},
            {533, empty, none},
            {532, empty, none},
            {661, false, off},
            {548, RemAttributeValue(OVERRULEEMBEDDEDPROFILEINTENT_OFF), number(OverruleEmbeddedProfileIntent::Off)},
            {549, RemAttributeValue(OVERRULEEMBEDDEDPROFILEINTENT_OFF), number(OverruleEmbeddedProfileIntent::Off)},
            {744, empty, none},
            {743, empty, none},
            {745, empty, none},
            {763, RemAttributeValue(MAXIMUM_COVERAGE_PRIORITY_COLOR), number(MaximumCoveragePriority::Color)},
            {597, RemAttributeValue(BLACKOVERPRINT_OFF), number(ForceBlackOverprint::Off)},
            {550, false, off},
        },
    };
    // clang-format on
}

}  // namespace

const FactoryNode& factorySettings() {
    static const FactoryNode settings = makeFactorySettings();
    return settings;
}

// Searches the rows in order; an id without a row, such as 500, raises StoreError. The reference
// points into the static table, so it outlives the call.
const ShownValue& shownFactoryValue(std::int32_t id) {
    for (const FactoryAttribute& attribute : factorySettings().attributes)
        if (attribute.id == id) return attribute.shown;
    throw StoreError("persist: attribute " + std::to_string(id) + " has no factory value");
}

std::shared_ptr<StoreBackend> memoryStoreWithFactorySettings() {
    auto store = std::make_shared<MemoryBackend>();
    fillWithFactorySettings(*store);
    return store;
}

}  // namespace kez::ctlrsvc::persistlib
