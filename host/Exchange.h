// The JSON document that export writes and import reads:
//   {"format": "cs2-settings", "version": 1, "settings": {NAME: VALUE, ...}}
// with a text as a string, a switch as true or false, an enumeration value by its name.
// An import may name any of the settings, and may also give a switch as "on" or "off" and
// an enumeration value by its number. Stateless.
#pragma once

#include <vector>

#include "Json.h"
#include "Plan.h"
#include "Reading.h"

namespace cs2host {

// The document of readings that all have values.
Json exportDocument(const std::vector<Reading>& readings);

// The changes document asks for; HostError (Usage) when it is not such a document or
// holds a value that is not allowed.
std::vector<Change> importDocument(const Json& document);

}  // namespace cs2host
