// How a person writes a setting's value and how the host shows one: switches as on/off
// (true/false, yes/no, 1/0 accepted), texts as given, enumeration values by name or number
// in any case. The names are those of the colour interfaces' operator<<. Stateless.
#pragma once

#include <string>

#include "Json.h"
#include "Setting.h"

namespace cs2host {

// The value text stands for; HostError (Usage) naming the allowed values when it stands
// for none, or for a text that is not valid UTF-8.
Value parseValue(const Setting& setting, const std::string& text);

// The value as show prints it: a quoted text, on or off, or "name (number)".
std::string formatValue(const Setting& setting, const Value& value);

// The value as an export writes it and an import reads it back: a text, on or off, or the
// enumeration value's name.
std::string plainValue(const Setting& setting, const Value& value);

// The value in JSON: a switch as true or false, anything else as its plainValue.
Json jsonValue(const Setting& setting, const Value& value);

// Raises HostError (Usage): shown, as the person wrote it, is not allowed for setting.
[[noreturn]] void refuseValue(const Setting& setting, const std::string& shown);

// What the setting accepts, for messages and describe: "on, off (also true, ...)".
std::string allowedValues(const Setting& setting);

}  // namespace cs2host
