// The edits a save asks for, as the page sends them:
//   {"edits": [{"name": NAME, "value": VALUE, "version": N}, ...]}
// NAME as cs2-host set takes it, VALUE as a string (as set takes it), a switch also as true
// or false and an enumeration value also as its number, N the version the page showed.
// Each value goes through the host's own parsing (host/Values.h). Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Setting.h"

namespace cs2host::serve {

struct Edit {
    const Setting* setting;
    Value value;
    std::int64_t version;
};

// A value refused, with the name the page gave and the host's message.
struct Refusal {
    std::string name;
    std::string message;
};

struct Edits {
    std::vector<Edit> edits;
    std::vector<Refusal> refusals;  // when not empty, nothing may be written
};

// HostError (Usage) for a body that is not such a document; a refused name or value, or a
// setting named twice, is a refusal of that edit.
Edits parseEdits(const std::string& body);

}  // namespace cs2host::serve
