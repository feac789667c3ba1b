// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF): the texts a settings document can carry unchanged. Stateless.
#pragma once

#include <string_view>

namespace cs2host {

bool isUtf8(std::string_view bytes);

}  // namespace cs2host
