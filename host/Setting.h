// One of the twenty colour settings as the host knows it: its name, attribute, kind, the
// values it takes, its factory value, and how to read and write it through IRemAccess.
// Rows of a fixed table, built once and only read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "colour/ColourControl.h"
#include "cs2/IRemAccess.h"

namespace cs2host {

enum class Kind { Text, Switch, Enumeration };

// A setting's value: a text, a switch, or the number of an enumeration value. The
// alternatives stand in the order of Kind.
using Value = std::variant<std::string, bool, std::int32_t>;

struct Setting {
    const char* name;
    std::int32_t attribute;
    Kind kind;
    // An enumeration's values with their names, and further names the host accepts for
    // some of them; both empty for texts and switches.
    kez::iface::colour::ValueNames names;
    kez::iface::colour::ValueNames aliases;
    Value factory;
    Value (*read)(kez::ctlrsvc::cs2::IRemAccess& access);
    void (*write)(kez::ctlrsvc::cs2::IRemAccess& access, const Value& value);
};

// "text", "switch" or "enumeration".
const char* kindName(Kind kind);

}  // namespace cs2host
