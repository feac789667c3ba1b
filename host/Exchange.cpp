/*
 * Settings travel to and from JSON here. On import the text is read with a size limit, parsed
 * under checks that run during the parse, and turned into a list of changes once its header is
 * accepted; export builds the same shape from readings. Refusals are thrown as HostError, and a
 * document yields either all its changes or none. The header test is shared with the question
 * whether an existing file is a settings document, which leaves the version aside.
 */
#include "Exchange.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <utility>

#include "ExitCode.h"
#include "Settings.h"
#include "Values.h"

namespace cs2host {

namespace {

constexpr const char* kFormat = "cs2-settings";
// Import takes exactly this version, so raising it makes documents with the old number unreadable.
constexpr int kVersion = 1;

// A string goes to parseValue whatever the setting's kind. An integer for an enumeration takes the
// same way as its digits, 3 as "3", so both forms meet the same rules. What is left, such as null,
// 1.0 or true for a setting that is no switch, is refused; refuseValue must not return, as no
// value follows it.
Value importedValue(const Setting& setting, const Json& value) {
    if (value.is_string()) return parseValue(setting, value.get<std::string>());
    if (value.is_boolean() && setting.kind == Kind::Switch) return Value(value.get<bool>());
    if (value.is_number_integer() && setting.kind == Kind::Enumeration) return parseValue(setting, value.dump());
    refuseValue(setting, dumpJson(value));
}

// The member name of document, or null.
const Json* member(const Json& document, const char* name) {
    const auto found = document.find(name);
    // The pointer leads into document and is valid only as long as that lives unchanged.
    return found == document.end() ? nullptr : &*found;
}

bool hasSettingsHeader(const Json& document) {
    const Json* format = document.is_object() ? member(document, "format") : nullptr;
    const Json* settings = document.is_object() ? member(document, "settings") : nullptr;
    return format != nullptr && *format == kFormat && settings != nullptr && settings->is_object();
}

// The header comes first: it proves document an object, so that a missing version can be told from
// a wrong one.
void checkHeader(const Json& document) {
    if (!hasSettingsHeader(document))
        throw HostError(Usage, std::string("not a settings document: it needs \"format\": \"") + kFormat +
                                   "\" and an object \"settings\"");
    const Json* version = member(document, "version");
    if (version == nullptr || *version != kVersion)
        throw HostError(Usage, "settings document version " + (version ? dumpJson(*version) : "missing") +
                                   "; this program reads version " + std::to_string(kVersion));
}

// Refuses, while the document is parsed, nesting beyond kDeepestDocument, a member named
// twice in one object (which JSON parsers would otherwise resolve silently), and an object of
// more than kMostMembers members (each taking longer than the last).
class DocumentChecks {
public:
    explicit DocumentChecks(std::string source) : mSource(std::move(source)) {}

    // The parser calls this at each step. It returns true throughout, as false would silently drop
    // a value; a refusal is an exception that ends the parse.
    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // The outermost value has depth 0, so depths 0 to 15 pass and the seventeenth
                // level is refused.
                if (depth >= kDeepestDocument)
                    throw HostError(Usage, mSource + " nests deeper than " + std::to_string(kDeepestDocument) +
                                               " levels; a settings document needs 2");
                // Arrays get a set too, though it stays empty, so that each end event pops what
                // its start pushed and back() belongs to the innermost open object.
                mKeys.emplace_back();
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                mKeys.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!mKeys.back().insert(parsed.get<std::string>()).second)
                    throw HostError(Usage, mSource + " names " + dumpJson(parsed) + " more than once in one object");
                // Each member an ordered document takes is looked for among those before it.
                if (mKeys.back().size() > kMostMembers)
                    throw HostError(Usage, mSource + " has an object of more than " + std::to_string(kMostMembers) +
                                               " members; a settings document needs some twenty");
                break;
            case Json::parse_event_t::value:
                break;
        }
        return true;
    }

private:
    std::string mSource;
    // One set of names for each object or array still open, innermost last; {"a": {"a": 1}}
    // passes, as its two names fall into different sets.
    std::vector<std::set<std::string>> mKeys;
};

}  // namespace

std::string readDocument(const std::string& file) {
    std::ifstream named;
    if (file != "-") {
        named.open(file, std::ios::binary);
        if (!named) throw HostError(Failure, "cannot read \"" + file + "\": " + std::strerror(errno));
    }
    std::istream& in = file == "-" ? std::cin : named;
    std::string text;
    char chunk[1 << 16];
    // The last, short read fails but still has a gcount, so its bytes are kept; the next gives 0
    // and ends the loop. Size is tested before each read, so text may pass the limit by up to one
    // chunk, which is how the check below notices a file that is too large.
    while (text.size() <= kLargestDocument && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Only bad() means a read error; reaching the end sets the fail and eof bits alone.
    if (in.bad()) throw HostError(Failure, "cannot read \"" + file + "\": " + std::strerror(errno));
    if (text.size() > kLargestDocument)
        throw HostError(Usage, '"' + file + "\" is larger than " + std::to_string(kLargestDocument) +
                                   " bytes; a settings document is far smaller");
    // JSON has no NUL byte; a parser would take one for the end of the document.
    if (text.find('\0') != std::string::npos)
        throw HostError(Usage, '"' + file + "\" holds a NUL byte: it is not JSON");
    return text;
}

// A HostError from DocumentChecks is no Json::exception, so it passes this catch with its own
// message.
Json parseDocument(const std::string& text, const std::string& source) {
    try {
        return Json::parse(text, DocumentChecks(source));
    } catch (const Json::exception& error) {
        // A syntax error, or a number too large for a double (out_of_range, not parse_error).
        throw HostError(Usage, source + " is not JSON: " + error.what());
    }
}

bool isSettingsDocument(const std::string& text) {
    try {
        return hasSettingsHeader(parseDocument(text, {}));
    } catch (const HostError&) {
        // Text that breaks a parse limit or repeats a name also counts as no settings document, so
        // export replaces such a file only with --force.
        return false;
    }
}

// Each reading's value is dereferenced unchecked, so a reading without one must be dealt with
// before the call.
Json exportDocument(const std::vector<Reading>& readings) {
    Json values = Json::object();
    for (const Reading& reading : readings) values[reading.setting->name] = jsonValue(*reading.setting, *reading.value);
    return Json{{"format", kFormat}, {"version", kVersion}, {"settings", std::move(values)}};
}

// Only the settings named become changes, in the document's order; an empty "settings" gives an
// empty list. checkHeader must run first, since the pointer to "settings" is used without a null
// test.
std::vector<Change> importDocument(const Json& document) {
    checkHeader(document);
    std::vector<Change> changes;
    for (const auto& [name, value] : member(document, "settings")->items()) {
        const Setting& setting = findSetting(name);
        changes.push_back(Change{&setting, importedValue(setting, value)});
    }
    return changes;
}

}  // namespace cs2host
