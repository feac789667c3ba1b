// How show and get print readings: aligned lines for people, or JSON objects whose
// members and their order are part of the host's documented output. Stateless.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Json.h"
#include "Reading.h"

namespace cs2host {

// The reading's value as show prints it, or a mark that the plug-in could not translate it.
std::string shownValue(const Reading& reading);

// One line a reading: name, attribute, kind, value, and "*" when the value differs from
// the factory value.
void writeLines(std::ostream& out, const std::vector<Reading>& readings);

// {"name", "attribute", "kind", "value", ["number",] "changed"}, or for a value the plug-in
// cannot translate {"name", "attribute", "kind", "error": {"component", "file", "line",
// "operation", "message"}}, or for a damaged attribute {"name", "attribute", "kind",
// "damaged": "what the store says"}.
Json readingJson(const Reading& reading);

// Adds to object the reading's value in JSON as member, or in its place "error" or "damaged"
// as readingJson has them.
void addValueJson(Json& object, const char* member, const Reading& reading);

}  // namespace cs2host
