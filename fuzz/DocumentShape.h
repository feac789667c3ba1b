// How a JSON text is built, found by a pass of the fuzz target's own apart from the host's
// checks: whether the JSON library reads it, how deeply it nests, whether an object in it
// names a member twice, whether it holds a NUL byte (where the library stops reading, as
// at the end of the text). Stateless.
#pragma once

#include <string>

namespace cs2fuzz {

struct DocumentShape {
    bool json;           // the library reads it, up to a NUL byte
    int depth;           // levels of objects and arrays: 1 for {}
    bool repeatsMember;  // an object names a member twice
    bool holdsNul;
};

DocumentShape shapeOf(const std::string& text);

}  // namespace cs2fuzz
