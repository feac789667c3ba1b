/*
 * Copies a template through character by character, putting a field's text wherever a marker
 * stands. It fails both ways: at a marker without a field as soon as the scan meets it, and at a
 * field without a marker once the scan is done.
 */
#include "host/docs/Template.h"

#include <set>
#include <stdexcept>

namespace cs2host {

namespace {

constexpr char kMark = '@';

bool inName(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// The length of the name of a marker at text[at], or 0 when none begins there.
std::size_t markerName(const std::string& text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && inName(text[end])) ++end;
    // Without a closing mark there is no marker and the '@' is copied as it stands; "@PLUGIN@"
    // gives 6.
    return end > at + 1 && end < text.size() && text[end] == kMark ? end - at - 1 : 0;
}

}  // namespace

std::string fillTemplate(const std::string& text, const Fields& fields) {
    std::string filled;
    std::set<std::string> used;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text[at] == kMark ? markerName(text, at) : 0;
        if (length == 0) {
            filled += text[at++];
            continue;
        }
        const std::string name = text.substr(at + 1, length);
        const auto field = fields.find(name);
        if (field == fields.end()) throw std::runtime_error("the template names no field " + name);
        // The field's text is not scanned again, so an '@' in it stays.
        filled += field->second;
        used.insert(name);
        at += length + 2;
    }
    for (const auto& [name, value] : fields)
        if (used.count(name) == 0) throw std::runtime_error("the template has no marker for " + name);
    return filled;
}

}  // namespace cs2host
