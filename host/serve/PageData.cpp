/*
 * Builds the JSON the settings page is drawn from. The setting groups decide the order and what
 * appears; for each attribute in them the matching reading is looked up, joined with its version
 * and extended with what an editor needs.
 */
#include "host/serve/PageData.h"

#include <algorithm>

#include "host/ReadingOutput.h"
#include "host/Values.h"
#include "host/serve/SettingGroups.h"

namespace cs2host::serve {

namespace {

Json allowedJson(const Setting& setting) {
    Json allowed = Json::array();
    for (const auto& entry : setting.names) allowed.push_back(Json{{"name", entry.name}, {"number", entry.value}});
    return allowed;
}

// There must be a reading for the attribute: the search's result is used without a check for the
// end.
const Reading& readingOf(const std::vector<Reading>& readings, std::int32_t attribute) {
    return *std::find_if(readings.begin(), readings.end(),
                         [&](const Reading& reading) { return reading.setting->attribute == attribute; });
}

}  // namespace

// Starts from the reading's own JSON, so that its members stay the same as elsewhere, and adds to
// it. Only an enumeration gets "allowed"; "takes" is given for every kind.
Json settingJson(const Reading& reading, std::int64_t version) {
    const Setting& setting = *reading.setting;
    Json object = readingJson(reading);
    object["version"] = version;
    object["factory"] = jsonValue(setting, setting.factory);
    if (setting.kind == Kind::Enumeration) object["allowed"] = allowedJson(setting);
    object["takes"] = allowedValues(setting);
    return object;
}

Json pageData(const std::string& store, const std::vector<Reading>& readings, const SettingVersions& versions) {
    Json groups = Json::array();
    for (const SettingGroup& group : settingGroups()) {
        Json members = Json::array();
        for (const std::int32_t attribute : group.attributes)
            members.push_back(settingJson(readingOf(readings, attribute), versions.of(attribute)));
        groups.push_back(Json{{"title", group.title}, {"settings", std::move(members)}});
    }
    return Json{{"store", store}, {"newest", versions.newest()}, {"groups", std::move(groups)}};
}

}  // namespace cs2host::serve
