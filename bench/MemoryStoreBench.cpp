// Each kind of IRemAccess operation, called through the plug-in's published instance on the
// memory store, against its floor: the same store call(s) made directly on a handle of the
// settings node. Every write alternates between two values, starting from the one that is not
// stored, so none rewrites what is stored.
#include "Suites.h"

#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "Suite.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::Resource;
using Intent = IRemAccess::RenderingIntent;

constexpr std::int32_t kFlags = 0;
constexpr Intent kIntents[2] = {Intent::Perceptual, Intent::Saturation};
// What the rendering-intent table makes of kIntents.
constexpr RemIntentEnum kStoredIntents[2] = {INTENT_PERCEPTUAL, INTENT_SATURATION};

// A guarded text read made directly: the presence test, then the read only if present.
std::string readIfPresent(const Resource& node, std::int32_t id) {
    std::string text;
    if (node.hasAttribute(id)) text = node.getString(id, kFlags);
    return text;
}

const Target kTextOrFlag = ratioAtMost(1.10, AllocationRule::SameAsFloor);
const Target kEnumeratedGet = ratioAtMost(1.20, AllocationRule::SameAsFloor);
const Target kEnumeratedSet = ratioAtMost(1.15, AllocationRule::SameAsFloor);

}  // namespace

void registerMemoryStoreBenchmarks(BenchSession& session) {
    IRemAccess* const access = &session.remAccess();
    Resource* const node = &session.settingsNode();
    // Each setup stores what the writes' second value is, so that the first write changes it.
    const auto storeText = [access] {
        access->setText446(kTexts[1]);
        access->setText743(kTexts[1]);
    };

    compareWithFloor(
        "memory/getText446", "text get (getText446)", kTextOrFlag, storeText,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getText446()); },
        [node](std::size_t) { benchmark::DoNotOptimize(node->getString(446, kFlags)); });
    compareWithFloor(
        "memory/setText446", "text set (setText446)", kTextOrFlag, storeText,
        [access](std::size_t i) { access->setText446(kTexts[i & 1]); },
        [node](std::size_t i) { node->setString(446, kTexts[i & 1], kFlags); });
    compareWithFloor(
        "memory/getText743", "guarded text get, present (getText743)", kTextOrFlag, storeText,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getText743()); },
        [node](std::size_t) { benchmark::DoNotOptimize(readIfPresent(*node, 743)); });
    // Attribute 745 is never written here.
    compareWithFloor(
        "memory/getText745", "guarded text get, absent (getText745)", kTextOrFlag, noSetup,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getText745()); },
        [node](std::size_t) { benchmark::DoNotOptimize(readIfPresent(*node, 745)); });

    const auto storeFlag = [access] { access->setFlag485(true); };
    compareWithFloor(
        "memory/getFlag485", "flag get (getFlag485)", kTextOrFlag, storeFlag,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getFlag485()); },
        [node](std::size_t) { benchmark::DoNotOptimize(node->getBool(485, kFlags)); });
    compareWithFloor(
        "memory/setFlag485", "flag set (setFlag485)", kTextOrFlag, storeFlag,
        [access](std::size_t i) { access->setFlag485((i & 1) != 0); },
        [node](std::size_t i) { node->setBool(485, (i & 1) != 0, kFlags); });

    const auto storeMonochrome = [access] { access->setMonochrome381(true); };
    compareWithFloor(
        "memory/isMonochrome381", "monochrome get (isMonochrome381)", kEnumeratedGet, storeMonochrome,
        [access](std::size_t) { benchmark::DoNotOptimize(access->isMonochrome381()); },
        [node](std::size_t) {
            const std::int32_t stored = node->getAttributeValue(381, kFlags).mEnumValue;
            benchmark::DoNotOptimize(stored == COLORMODE_MONOCHROME);
        });
    compareWithFloor(
        "memory/setMonochrome381", "monochrome set (setMonochrome381)", kEnumeratedSet, storeMonochrome,
        [access](std::size_t i) { access->setMonochrome381((i & 1) != 0); },
        [node](std::size_t i) {
            const RemAttributeValue record((i & 1) != 0 ? COLORMODE_MONOCHROME : COLORMODE_COLOR);
            node->setAttributeValue(381, record, kFlags);
        });

    const auto storeIntent = [access] { access->setRenderingIntent449(kIntents[1]); };
    compareWithFloor(
        "memory/getRenderingIntent449", "enumerated get (getRenderingIntent449)", kEnumeratedGet, storeIntent,
        [access](std::size_t) { benchmark::DoNotOptimize(access->getRenderingIntent449()); },
        [node](std::size_t) { benchmark::DoNotOptimize(node->getAttributeValue(449, kFlags).mEnumValue); });
    compareWithFloor(
        "memory/setRenderingIntent449", "enumerated set (setRenderingIntent449)", kEnumeratedSet, storeIntent,
        [access](std::size_t i) { access->setRenderingIntent449(kIntents[i & 1]); },
        [node](std::size_t i) {
            const RemAttributeValue record(kStoredIntents[i & 1]);
            node->setAttributeValue(449, record, kFlags);
        });
}

}  // namespace cs2bench
