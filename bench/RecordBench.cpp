// A value record built with tracing off, against what an untraced construction is allowed
// to cost: one name lookup (ToString), one copy of the name, one call of trace_enabled.
#include "Suites.h"

#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "Suite.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::persistlib::RemAttributeValue;

constexpr RemIntentEnum kStoredIntents[2] = {INTENT_PERCEPTUAL, INTENT_SATURATION};
// The level at which records trace their construction.
constexpr int kRecordTraceLevel = 3;

}  // namespace

void registerRecordBenchmarks() {
    compareWithFloor(
        "record/RemIntentEnum", "untraced record (RemIntentEnum)", ratioAtMost(1.10, AllocationRule::SameAsFloor),
        noSetup,
        [](std::size_t i) {
            const RemAttributeValue record(kStoredIntents[i & 1]);
            benchmark::DoNotOptimize(record);
        },
        [](std::size_t i) {
            const std::string name(ToString(kStoredIntents[i & 1]));
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(trace_enabled(kRecordTraceLevel));
        });
}

}  // namespace cs2bench
