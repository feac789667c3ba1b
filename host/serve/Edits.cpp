/*
 * Turns the JSON body of a save into edits, each with its setting found and its value parsed. A
 * failure takes one of two ways: a wrong shape throws out of parseEdits and ends it, while an
 * unknown name, a repeated setting or a bad value becomes a refusal and the loop goes on, so that
 * one answer can report several.
 */
#include "host/serve/Edits.h"

#include <algorithm>

#include "host/ExitCode.h"
#include "host/Json.h"
#include "host/Settings.h"
#include "host/Values.h"
#include "host/serve/RequestBody.h"

namespace cs2host::serve {

namespace {

constexpr const char* kSource = "the save request";
constexpr const char* kShape = "a save is {\"edits\": [{\"name\": NAME, \"value\": VALUE, \"version\": NUMBER}, ...]}";

[[noreturn]] void refuseShape(const std::string& why) { throw HostError(Usage, std::string(kShape) + ": " + why); }

// The value that value stands for as the setting takes it; HostError (Usage) when none.
Value valueOf(const Setting& setting, const Json& value) {
    if (value.is_string()) return parseValue(setting, value.get<std::string>());
    if (value.is_boolean() && setting.kind == Kind::Switch) return Value(value.get<bool>());
    // The number 2 becomes the text "2", so that it passes the same parsing as a string.
    if (value.is_number_integer() && setting.kind == Kind::Enumeration)
        return parseValue(setting, std::to_string(value.get<std::int64_t>()));
    refuseValue(setting, dumpJson(value));
}

std::int64_t versionOf(const Json& edit) {
    const auto found = edit.find("version");
    // Read as a number only once it is known to be one: 0 passes, while -1, 1.5 and "3" are
    // refused.
    if (found == edit.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0)
        refuseShape("each edit has a version, a whole number of 0 or more");
    return found->get<std::int64_t>();
}

std::string nameOf(const Json& edit) {
    const auto found = edit.find("name");
    if (found == edit.end() || !found->is_string()) refuseShape("each edit names its setting with a string");
    return found->get<std::string>();
}

bool namedBefore(const std::vector<Edit>& edits, const Setting& setting) {
    // Compares addresses, so two spellings that findSetting takes to one setting count as the
    // same. Looks at accepted edits only: after a first edit refused for its value, a second of
    // that setting is not a repeat.
    return std::any_of(edits.begin(), edits.end(), [&](const Edit& edit) { return edit.setting == &setting; });
}

}  // namespace

Edits parseEdits(const std::string& body) {
    const Json document = parseBody(body, kSource);
    if (!document.is_object() || !document.contains("edits") || !document.at("edits").is_array())
        refuseShape("the body is not such an object");
    Edits parsed;
    for (const Json& edit : document.at("edits")) {
        if (!edit.is_object() || !edit.contains("value")) refuseShape("each edit is an object with a value");
        // Name and version are read outside the try, so that their HostError leaves parseEdits
        // instead of becoming a refusal.
        const std::string name = nameOf(edit);
        const std::int64_t version = versionOf(edit);
        try {
            const Setting& setting = findSetting(name);
            if (namedBefore(parsed.edits, setting))
                throw HostError(Usage, std::string(setting.name) + " is named more than once");
            parsed.edits.push_back(Edit{&setting, valueOf(setting, edit.at("value")), version});
        } catch (const HostError& refused) {
            parsed.refusals.push_back(Refusal{name, refused.what()});
        }
    }
    return parsed;
}

}  // namespace cs2host::serve
