/*
 * Fills an answer's header fields and body; the helpers write their header through set, so a
 * repeated call replaces the field instead of adding a second.
 */
#include "host/serve/http/Answer.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace cs2host::serve::http {

namespace {

constexpr const char* kContentType = "Content-Type";
constexpr const char* kLocation = "Location";

}  // namespace

void Answer::set(const std::string& name, std::string value) {
    // Setting Content-Type after content-type leaves one field, at the end, in the new spelling.
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const auto& field) { return boost::beast::iequals(field.first, name); }),
                 fields.end());
    fields.emplace_back(name, std::move(value));
}

void Answer::content(std::string text, const std::string& type) {
    // Moved into a shared string, so both overloads keep the body the same way.
    content(std::make_shared<const std::string>(std::move(text)), type);
}

void Answer::content(std::shared_ptr<const std::string> shared, const std::string& type) {
    body = std::move(shared);
    set(kContentType, type);
}

void Answer::redirect(const std::string& location, int redirectStatus) {
    status = redirectStatus;
    set(kLocation, location);
}

}  // namespace cs2host::serve::http
