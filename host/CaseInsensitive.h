// Comparison of names without regard to ASCII case, as setting names and value names are
// matched. Stateless.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace cs2host {

inline bool equalsIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace cs2host
