/*
 * Ties arrays of attribute numbers to titles in one table, whose rows are in page order; all of it
 * has static storage, so what settingGroups returns can refer to it until the program ends.
 */
#include "host/serve/SettingGroups.h"

namespace cs2host::serve {

namespace {

constexpr std::int32_t kIntents[] = {449, 450};
constexpr std::int32_t kOverrules[] = {548, 549};
constexpr std::int32_t kMoire[] = {486};
constexpr std::int32_t kOverprint[] = {597};
constexpr std::int32_t kCoverage[] = {763};
constexpr std::int32_t kColourMode[] = {381};
// Order matters here and is not numeric: 533 stands before 532, and 744 before 743.
constexpr std::int32_t kTexts[] = {446, 447, 533, 532, 744, 743, 745};
constexpr std::int32_t kSwitches[] = {485, 481, 451, 661, 550};

constexpr SettingGroup kGroups[] = {
    {"Rendering intents", kIntents},
    {"Profile-intent overrules", kOverrules},
    {"Moiré reduction", kMoire},
    {"Black overprint", kOverprint},
    {"Coverage priority", kCoverage},
    {"Colour mode", kColourMode},
    {"Texts", kTexts},
    {"Switches", kSwitches},
};

}  // namespace

Rows<SettingGroup> settingGroups() { return kGroups; }

}  // namespace cs2host::serve
