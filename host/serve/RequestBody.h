// The JSON body of a request to the settings page, refused in this system's own words: where
// it stops being JSON (its bytes counted from 1), or what the host's document checks say
// (nesting, a member named twice), never a parser's own text. Stateless.
#pragma once

#include <string>

#include "host/Json.h"

namespace cs2host::serve {

// The JSON of body (source: what messages call it, "the login"); HostError (Usage) when it is
// not JSON or the host's document checks refuse it.
Json parseBody(const std::string& body, const std::string& source);

}  // namespace cs2host::serve
