/*
 * Looks header fields up by a linear walk in the order they came, comparing names without regard
 * to case.
 */
#include "host/serve/http/Request.h"

#include <boost/beast/core/string.hpp>

namespace cs2host::serve::http {

std::vector<std::string> Request::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [given, value] : fields)
        if (boost::beast::iequals(given, boost::beast::string_view(name.data(), name.size()))) found.push_back(value);
    return found;
}

std::string Request::field(std::string_view name) const {
    for (const auto& [given, value] : fields)
        if (boost::beast::iequals(given, boost::beast::string_view(name.data(), name.size()))) return value;
    // A field sent with an empty value looks the same as none here; has tells them apart.
    return {};
}

}  // namespace cs2host::serve::http
