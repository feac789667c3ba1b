/*
 * Holds the name tables of five enumerations and the two ways to read them: valueNames hands out a
 * table to walk or search, and the operator<< overloads look a value up in that same table through
 * write. Names that are written and names that are offered therefore cannot differ.
 */
#include "colour/ColourControl.h"

#include <ostream>

namespace kez::iface::colour {

namespace {

namespace pqs = printqualitysettings;

// The numbers repeat the enumerators' values by hand, so a new enumerator needs an entry here, in
// increasing order; without one it is written as its number.
constexpr ValueName kRenderingIntents[] = {
    {0, "perceptual"}, {1, "relative-colorimetric"}, {2, "saturation"}, {3, "absolute-colorimetric"}};
constexpr ValueName kOverrules[] = {{0, "off"}, {1, "rendering-intent"}, {2, "profile-and-rendering-intent"}};
constexpr ValueName kBlackOverprints[] = {{0, "off"}, {1, "text"}, {2, "text-and-graphics"}, {3, "disable-text"}};
constexpr ValueName kMoireReductions[] = {{0, "off"}, {1, "normal"}, {2, "strong"}, {3, "stronger"}};
constexpr ValueName kCoveragePriorities[] = {{0, "color"}, {1, "resolution"}};

template <std::size_t N>
constexpr ValueNames namesOf(const ValueName (&table)[N]) {
    // Points into the table without copying it; the tables have static storage, so the view stays
    // valid.
    return {table, N};
}

template <class Enumeration>
std::ostream& write(std::ostream& out, Enumeration value) {
    const auto number = static_cast<std::int32_t>(value);
    // For MaximumCoveragePriority, 1 is written as resolution; 2 has no entry, so the digit 2 is
    // written.
    if (const char* name = valueNames<Enumeration>().nameOf(number)) return out << name;
    return out << number;
}

}  // namespace

const char* ValueNames::nameOf(std::int32_t value) const noexcept {
    for (const ValueName& entry : *this)
        if (entry.value == value) return entry.name;
    return nullptr;
}

template <>
ValueNames valueNames<pqs::RenderingIntent>() noexcept {
    return namesOf(kRenderingIntents);
}
template <>
ValueNames valueNames<pqs::OverruleEmbeddedProfileIntent>() noexcept {
    return namesOf(kOverrules);
}
template <>
ValueNames valueNames<pqs::ForceBlackOverprint>() noexcept {
    return namesOf(kBlackOverprints);
}
template <>
ValueNames valueNames<pqs::ImageMoireReduction>() noexcept {
    return namesOf(kMoireReductions);
}
template <>
ValueNames valueNames<colori::MaximumCoveragePriority>() noexcept {
    return namesOf(kCoveragePriorities);
}

}  // namespace kez::iface::colour

namespace kez::iface::printqualitysettings {

// These overloads sit in the enumerations' own namespaces, where argument-dependent lookup finds
// them.
std::ostream& operator<<(std::ostream& out, const RenderingIntent& value) { return colour::write(out, value); }
std::ostream& operator<<(std::ostream& out, const OverruleEmbeddedProfileIntent& value) {
    return colour::write(out, value);
}
std::ostream& operator<<(std::ostream& out, const ForceBlackOverprint& value) { return colour::write(out, value); }
std::ostream& operator<<(std::ostream& out, const ImageMoireReduction& value) { return colour::write(out, value); }

}  // namespace kez::iface::printqualitysettings

namespace kez::iface::colori {

std::ostream& operator<<(std::ostream& out, const MaximumCoveragePriority& value) { return colour::write(out, value); }

}  // namespace kez::iface::colori
