// How a JSON text is built, found by one reading through it that builds nothing, apart from
// the host's document checks: whether the JSON library reads it (to a NUL byte, where it stops
// as at the end of the text), how deeply it nests, whether an object in it names a member
// twice, and where it stops being JSON. Stateless.
#pragma once

#include <cstddef>
#include <string>

namespace cs2host {

struct JsonShape {
    bool json = false;           // the library reads it
    int depth = 0;               // levels of objects and arrays: 1 for {}
    bool repeatsMember = false;  // an object names a member twice
    // Where it is not JSON: the parser's position (past the text's size where it ends too
    // soon), the size of the token it stopped at, and whether that is a number too large.
    std::size_t errorAt = 0;
    std::size_t errorToken = 0;
    bool overflow = false;
};

JsonShape shapeOf(const std::string& text);

}  // namespace cs2host
