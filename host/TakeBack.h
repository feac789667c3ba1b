// How undo and restore work out what to put back from the recorded changes: which changes a
// target takes back, and for each attribute they touch the value it must hold now (after
// the newest of them) and the value to put back (before the oldest). Pure functions of the
// history; stateless.
#pragma once

#include <cstdint>
#include <vector>

#include "HistorySelection.h"
#include "persist/StoreHistory.h"

namespace cs2host {

// The changes target takes back among history (oldest first, as the store keeps them):
// the last count; those after the change of an id, which the history must hold; those after
// the last one made at or before a time, which the history must hold. HostError (Failure)
// naming what the history holds where it does not hold what target names.
std::vector<kez::ctlrsvc::persistlib::Change> changesTakenBack(
    const std::vector<kez::ctlrsvc::persistlib::Change>& history, const TakeBackTarget& target);

struct TakeBackStep {
    kez::ctlrsvc::persistlib::NodeKey node;
    std::int32_t nodeId;
    std::int32_t attribute;
    kez::ctlrsvc::persistlib::RecordedValue now;   // after the newest change taken back
    kez::ctlrsvc::persistlib::RecordedValue back;  // before the oldest
    std::int64_t oldestId;                         // the oldest change taken back
};

// One step for each attribute that changes (oldest first) touch, in the order of its first.
std::vector<TakeBackStep> takeBackSteps(const std::vector<kez::ctlrsvc::persistlib::Change>& changes);

}  // namespace cs2host
