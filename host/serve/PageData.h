// The settings page's data as JSON: the store, the newest history record seen, and the
// settings in their groups, each a reading as show --json gives it (name, attribute, kind,
// value, number, changed; or error or damaged) with what the page needs besides: its version,
// its factory value, the values an enumeration allows by name and number, and what the
// setting takes in words. Stateless.
#pragma once

#include <string>
#include <vector>

#include "host/Json.h"
#include "host/Reading.h"
#include "host/serve/SettingVersions.h"

namespace cs2host::serve {

// readings: all twenty, in any order.
Json pageData(const std::string& store, const std::vector<Reading>& readings, const SettingVersions& versions);

// A reading with its version, as the page data and a conflict show it.
Json settingJson(const Reading& reading, std::int64_t version);

}  // namespace cs2host::serve
