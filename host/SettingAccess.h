// Builds a Setting row from a getter and a setter of IRemAccess: the kind, the value names
// and the conversions to and from Value all follow from the getter's result type, so a
// row only names what differs. Compile-time only.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "Setting.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace access_detail {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::iface::colour::ValueNames;

template <class Member>
struct ResultOf;
template <class Result>
struct ResultOf<Result (IRemAccess::*)()> {
    using type = Result;
};

template <class Native>
constexpr Kind kindOf() {
    if constexpr (std::is_same_v<Native, std::string>)
        return Kind::Text;
    else if constexpr (std::is_same_v<Native, bool>)
        return Kind::Switch;
    else
        return Kind::Enumeration;
}

template <class Native>
Value toValue(Native native) {
    if constexpr (std::is_enum_v<Native>)
        return Value(static_cast<std::int32_t>(native));
    else
        return Value(std::move(native));
}

template <class Native>
Native fromValue(const Value& value) {
    if constexpr (std::is_enum_v<Native>)
        return static_cast<Native>(std::get<std::int32_t>(value));
    else
        return std::get<Native>(value);
}

template <class Native>
ValueNames namesOf() {
    if constexpr (std::is_enum_v<Native>)
        return kez::iface::colour::valueNames<Native>();
    else
        return ValueNames{nullptr, 0};
}

// Further names for an enumeration's values, as people also write them; none by default.
template <class Native>
ValueNames aliasesOf() {
    return ValueNames{nullptr, 0};
}
template <>
ValueNames aliasesOf<kez::iface::printqualitysettings::RenderingIntent>();
template <>
ValueNames aliasesOf<kez::iface::colori::MaximumCoveragePriority>();

template <auto Getter, auto Setter>
struct Accessors {
    using Native = typename ResultOf<decltype(Getter)>::type;
    static Value read(IRemAccess& access) { return toValue<Native>((access.*Getter)()); }
    static void write(IRemAccess& access, const Value& value) { (access.*Setter)(fromValue<Native>(value)); }
};

}  // namespace access_detail

// The factory value is the store's, as the colour server sees it (persist/PersistControl.h).
template <auto Getter, auto Setter>
Setting setting(const char* name, std::int32_t attribute) {
    using Access = access_detail::Accessors<Getter, Setter>;
    using Native = typename Access::Native;
    Setting row{name,
                attribute,
                access_detail::kindOf<Native>(),
                access_detail::namesOf<Native>(),
                access_detail::aliasesOf<Native>(),
                kez::ctlrsvc::persistlib::shownFactoryValue(attribute),
                &Access::read,
                &Access::write};
    if (row.factory.index() != static_cast<std::size_t>(row.kind))
        throw std::logic_error(std::string("the factory value of ") + name + " is of another kind than the setting");
    return row;
}

}  // namespace cs2host
