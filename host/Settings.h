// The twenty colour settings in the order of IRemAccess, and how a person names one: by
// its name in any case ("renderingintent449") or by its bare attribute id ("449").
// A fixed table, read-only, thread-safe.
#pragma once

#include <string>
#include <vector>

#include "Setting.h"

namespace cs2host {

const std::vector<Setting>& settings();

// The setting so named; HostError (Usage) when there is none.
const Setting& findSetting(const std::string& name);

}  // namespace cs2host
