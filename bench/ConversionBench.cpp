// convert and rconvert of the rendering-intent table, as the plug-in builds it, against two
// floors on the same mapping: a switch, and a bare std::map lookup. A switch is the least a
// translation can cost, and the target; the std::map, shown beside it, tells the table's own
// cost from that of the lookup it is built on.
#include "Suites.h"

#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "Suite.h"
#include "ctlrsvc/ConversionTables.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::renderingIntentConverter;
using Intent = kez::iface::printqualitysettings::RenderingIntent;

constexpr std::array<Intent, 4> kIntents = {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation,
                                            Intent::AbsoluteColorimetric};
constexpr std::array<RemIntentEnum, 4> kStoredIntents = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
                                                         INTENT_SATURATION, INTENT_ABSOLUTE_COLORIMETRIC};

RemIntentEnum switchConvert(Intent value) {
    switch (value) {
        case Intent::Perceptual:
            return INTENT_PERCEPTUAL;
        case Intent::RelativeColorimetric:
            return INTENT_RELATIVE_COLORIMETRIC;
        case Intent::Saturation:
            return INTENT_SATURATION;
        case Intent::AbsoluteColorimetric:
            return INTENT_ABSOLUTE_COLORIMETRIC;
    }
    std::abort();
}

Intent switchRconvert(RemIntentEnum value) {
    switch (value) {
        case INTENT_PERCEPTUAL:
            return Intent::Perceptual;
        case INTENT_RELATIVE_COLORIMETRIC:
            return Intent::RelativeColorimetric;
        case INTENT_SATURATION:
            return Intent::Saturation;
        case INTENT_ABSOLUTE_COLORIMETRIC:
            return Intent::AbsoluteColorimetric;
        default:
            std::abort();
    }
}

// The floors are worth something only while they hold the table's own mapping.
void checkFloorsMatchTheTable() {
    for (std::size_t i = 0; i < kIntents.size(); ++i) {
        if (renderingIntentConverter.convert(kIntents[i]) != kStoredIntents[i] ||
            switchConvert(kIntents[i]) != kStoredIntents[i] || switchRconvert(kStoredIntents[i]) != kIntents[i] ||
            renderingIntentConverter.rconvert(kStoredIntents[i]) != kIntents[i])
            throw std::logic_error("the conversion floors no longer hold the rendering-intent table");
    }
}

template <class Key, class Mapped, std::size_t N>
std::map<Key, Mapped> bareMap(const std::array<Key, N>& keys, const std::array<Mapped, N>& mapped) {
    std::map<Key, Mapped> map;
    for (std::size_t i = 0; i < N; ++i) map.emplace(keys[i], mapped[i]);
    return map;
}

const Target kAgainstSwitch = ratioAtMost(5.0, AllocationRule::None);
const Target kAgainstMap = ratioShown();

// Registers operation (a call of the table), its two floors and the two comparisons; each
// translates the four keys in turn. Callers pass lambdas, so that every call is direct.
template <class Key, class Mapped, class Table, class Switch>
void compareTranslation(const std::string& operation, const std::array<Key, 4>& keys,
                        const std::array<Mapped, 4>& mapped, Table table, Switch floorSwitch) {
    const std::array<Key, 4>* const values = &keys;
    const std::string name = operation + "/renderingIntent";
    const std::string switchName = name + ".switch";
    const std::string mapName = name + ".map";
    measure(name, noSetup, [values, table](std::size_t i) { benchmark::DoNotOptimize(table((*values)[i & 3])); });
    measure(switchName, noSetup,
            [values, floorSwitch](std::size_t i) { benchmark::DoNotOptimize(floorSwitch((*values)[i & 3])); });
    measure(mapName, noSetup, [values, map = bareMap(keys, mapped)](std::size_t i) {
        benchmark::DoNotOptimize(map.find((*values)[i & 3])->second);
    });
    addComparison({operation + " against a switch", {name}, {switchName}, kAgainstSwitch});
    addComparison({operation + " against a bare std::map", {name}, {mapName}, kAgainstMap});
}

}  // namespace

void registerConversionBenchmarks() {
    checkFloorsMatchTheTable();
    compareTranslation(
        "convert", kIntents, kStoredIntents, [](Intent value) { return renderingIntentConverter.convert(value); },
        [](Intent value) { return switchConvert(value); });
    compareTranslation(
        "rconvert", kStoredIntents, kIntents,
        [](RemIntentEnum value) { return renderingIntentConverter.rconvert(value); },
        [](RemIntentEnum value) { return switchRconvert(value); });
}

}  // namespace cs2bench
