// Names without regard to ASCII case, as setting names and value names are matched and
// written in lower case; any other byte is itself. Stateless.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace cs2host {

inline char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return lowerCase(c); });
    return text;
}

inline bool equalsIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [](char a, char b) { return lowerCase(a) == lowerCase(b); });
}

}  // namespace cs2host
