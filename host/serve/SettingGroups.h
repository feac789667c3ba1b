// The twenty settings in the groups a print-shop technician knows them by, in the order the
// page shows them; every setting in exactly one group. A constant table, thread-safe.
#pragma once

#include <cstdint>

#include "host/Rows.h"

namespace cs2host::serve {

struct SettingGroup {
    const char* title;
    Rows<std::int32_t> attributes;
};

Rows<SettingGroup> settingGroups();

}  // namespace cs2host::serve
