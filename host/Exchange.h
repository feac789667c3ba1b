// The JSON document that export writes and import reads:
//   {"format": "cs2-settings", "version": 1, "settings": {NAME: VALUE, ...}}
// with a text as a string, a switch as true or false, an enumeration value by its name.
// An import may name any of the settings, and may also give a switch as "on" or "off" and
// an enumeration value by its number. Stateless.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Json.h"
#include "Plan.h"
#include "Reading.h"

namespace cs2host {

// A settings document is at most this large and this deeply nested; a text at most this
// long, so that a document of seven such texts (each byte written as at most six) fits.
constexpr std::size_t kLargestDocument = 64 << 20;
constexpr int kDeepestDocument = 16;
// The most members an object of a document may have: a settings document has some twenty.
constexpr std::size_t kMostMembers = 256;
constexpr std::size_t kLongestText = 1 << 20;

// The document of readings that all have values.
Json exportDocument(const std::vector<Reading>& readings);

// The text of the document in file, or on standard input for "-". No more than
// kLargestDocument bytes are read, so that an endless file (/dev/zero) is refused with
// HostError (Usage), not read without end; HostError (Failure) when it cannot be read.
std::string readDocument(const std::string& file);

// The JSON of text (read from source, as messages name it); HostError (Usage) when it is not
// JSON, nests deeper than kDeepestDocument, names a member twice in one object or gives an object
// more than kMostMembers members.
Json parseDocument(const std::string& text, const std::string& source);

// Whether text is a settings document, of any version: what export may replace.
bool isSettingsDocument(const std::string& text);

// The changes document asks for; HostError (Usage) when it is not such a document or
// holds a value that is not allowed.
std::vector<Change> importDocument(const Json& document);

}  // namespace cs2host
