// A template of a document with markers in it, "@NAME@" (capital letters and underscores), and
// how it is filled in from named fields: how the manual page and the shell completion get what
// the host's tables hold. Stateless.
#pragma once

#include <map>
#include <string>

namespace cs2host {

using Fields = std::map<std::string, std::string>;

// text with every marker replaced by its field; std::runtime_error for a marker that names no
// field, or a field that no marker names.
std::string fillTemplate(const std::string& text, const Fields& fields);

}  // namespace cs2host
