/*
 * Builds the table of colour settings once, from pairs of IRemAccess getters and setters, and
 * looks rows up in it by name or attribute id. A lookup goes through settings(), which makes the
 * table on first use, and compares row by row in table order. The alias lists defined here reach
 * the rows through the aliasesOf specialisations, which setting() calls while it builds each row.
 */
#include "Settings.h"

#include <algorithm>

#include "CaseInsensitive.h"
#include "ExitCode.h"
#include "Nearest.h"
#include "SettingAccess.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::iface::colori::MaximumCoveragePriority;
using kez::iface::colour::ValueName;
using kez::iface::colour::ValueNames;
using kez::iface::printqualitysettings::RenderingIntent;

// The IPP keywords for two rendering intents, and the British spelling.
constexpr ValueName kRenderingIntentAliases[] = {{1, "relative"}, {3, "absolute"}};
constexpr ValueName kCoveragePriorityAliases[] = {{0, "colour"}};

// In the order of Kind, whose number is the index; a new kind needs its name at the same place.
constexpr const char* kKindNames[] = {"text", "switch", "enumeration"};

// Throws std::logic_error when a factory value is of another kind than its setting's getter
// returns, so a wrong row shows at the first use of the table.
std::vector<Setting> makeSettings() {
    return {
        setting<&IRemAccess::getText446, &IRemAccess::setText446>("text446", 446),
        setting<&IRemAccess::getRenderingIntent449, &IRemAccess::setRenderingIntent449>("renderingIntent449", 449),
        setting<&IRemAccess::getText447, &IRemAccess::setText447>("text447", 447),
        setting<&IRemAccess::getRenderingIntent450, &IRemAccess::setRenderingIntent450>("renderingIntent450", 450),
        setting<&IRemAccess::isMonochrome381, &IRemAccess::setMonochrome381>("monochrome381", 381),
        setting<&IRemAccess::getFlag485, &IRemAccess::setFlag485>("flag485", 485),
        setting<&IRemAccess::getImageMoireReduction486, &IRemAccess::setImageMoireReduction486>(
            "imageMoireReduction486", 486),
        setting<&IRemAccess::getFlag481, &IRemAccess::setFlag481>("flag481", 481),
        setting<&IRemAccess::getFlag451, &IRemAccess::setFlag451>("flag451", 451),
        setting<&IRemAccess::getText533, &IRemAccess::setText533>("text533", 533),
        setting<&IRemAccess::getText532, &IRemAccess::setText532>("text532", 532),
        setting<&IRemAccess::getFlag661, &IRemAccess::setFlag661>("flag661", 661),
        setting<&IRemAccess::getOverruleEmbeddedProfileIntent548, &IRemAccess::setOverruleEmbeddedProfileIntent548>(
            "overruleEmbeddedProfileIntent548", 548),
        setting<&IRemAccess::getOverruleEmbeddedProfileIntent549, &IRemAccess::setOverruleEmbeddedProfileIntent549>(
            "overruleEmbeddedProfileIntent549", 549),
        setting<&IRemAccess::getText744, &IRemAccess::setText744>("text744", 744),
        setting<&IRemAccess::getText743, &IRemAccess::setText743>("text743", 743),
        setting<&IRemAccess::getText745, &IRemAccess::setText745>("text745", 745),
        setting<&IRemAccess::getMaximumCoveragePriority763, &IRemAccess::setMaximumCoveragePriority763>(
            "maximumCoveragePriority763", 763),
        setting<&IRemAccess::getForceBlackOverprint597, &IRemAccess::setForceBlackOverprint597>(
            "forceBlackOverprint597", 597),
        setting<&IRemAccess::getFlag550, &IRemAccess::setFlag550>("flag550", 550),
    };
}

// At most nine digits, so that std::stoi cannot overflow on what passes: 999999999 still fits 32
// bits. Signs, blanks and the empty string are refused.
bool isAttributeId(const std::string& name) {
    return !name.empty() && name.size() < 10 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digit check has to come before std::stoi, which throws on text without a number. Leading
// zeros do no harm: "0449" also names 449.
bool names(const Setting& setting, const std::string& name) {
    return equalsIgnoringCase(setting.name, name) || (isAttributeId(name) && setting.attribute == std::stoi(name));
}

// The count comes from the array's type, so a table can grow without a change here.
template <std::size_t N>
ValueNames listOf(const ValueName (&table)[N]) {
    return ValueNames{table, N};
}

}  // namespace

namespace access_detail {

template <>
ValueNames aliasesOf<RenderingIntent>() {
    return listOf(kRenderingIntentAliases);
}
template <>
ValueNames aliasesOf<MaximumCoveragePriority>() {
    return listOf(kCoveragePriorityAliases);
}

}  // namespace access_detail

const char* kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// Made on the first call; the language lets one thread build it while others wait. References to
// its rows stay good until the program ends, since nothing changes the vector afterwards.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = makeSettings();
    return table;
}

const Setting& findSetting(const std::string& name) {
    const std::vector<Setting>& all = settings();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Setting& s) { return names(s, name); });
    if (found == all.end()) {
        std::vector<std::string_view> known;
        // Views of the names the rows point to, which outlive this list.
        for (const Setting& setting : all) known.push_back(setting.name);
        const std::string suggestion = didYouMean(name, known);
        throw HostError(Usage, "no setting is named \"" + name + "\"" +
                                   (suggestion.empty() ? " (cs2-host show lists the twenty)" : suggestion));
    }
    return *found;
}

}  // namespace cs2host
