#include "Exchange.h"

#include "ExitCode.h"
#include "Settings.h"
#include "Values.h"

namespace cs2host {

namespace {

constexpr const char* kFormat = "cs2-settings";
constexpr int kVersion = 1;

Value importedValue(const Setting& setting, const Json& value) {
    if (value.is_string()) return parseValue(setting, value.get<std::string>());
    if (value.is_boolean() && setting.kind == Kind::Switch) return Value(value.get<bool>());
    if (value.is_number_integer() && setting.kind == Kind::Enumeration) return parseValue(setting, value.dump());
    refuseValue(setting, dumpJson(value));
}

// The member name of document, or null.
const Json* member(const Json& document, const char* name) {
    const auto found = document.find(name);
    return found == document.end() ? nullptr : &*found;
}

void checkHeader(const Json& document) {
    const Json* format = document.is_object() ? member(document, "format") : nullptr;
    const Json* settings = document.is_object() ? member(document, "settings") : nullptr;
    if (format == nullptr || *format != kFormat || settings == nullptr || !settings->is_object())
        throw HostError(Usage, std::string("not a settings document: it needs \"format\": \"") + kFormat +
                                   "\" and an object \"settings\"");
    const Json* version = member(document, "version");
    if (version == nullptr || *version != kVersion)
        throw HostError(Usage, "settings document version " + (version ? dumpJson(*version) : "missing") +
                                   "; this program reads version " + std::to_string(kVersion));
}

}  // namespace

Json exportDocument(const std::vector<Reading>& readings) {
    Json values = Json::object();
    for (const Reading& reading : readings)
        values[reading.setting->name] = jsonValue(*reading.setting, *reading.value);
    return Json{{"format", kFormat}, {"version", kVersion}, {"settings", std::move(values)}};
}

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
