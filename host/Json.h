// JSON as the host writes it: nlohmann's ordered documents (members keep the order they
// were added in, so output is stable), dumped with any byte that is not UTF-8 replaced by
// U+FFFD instead of failing. Stateless.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cs2host {

using Json = nlohmann::ordered_json;

// indent -1: one line; otherwise that many spaces a level.
inline std::string dumpJson(const Json& document, int indent = -1) {
    return document.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace cs2host
