/*
 * Works out what taking changes back means: changesTakenBack() picks the tail of the history that
 * a target names, and takeBackSteps() folds such a list into one step for each attribute. Both
 * rely on the changes standing oldest first. Nothing is written to a store here; a target that the
 * history cannot meet raises HostError.
 */
#include "TakeBack.h"

#include <algorithm>
#include <string>

#include "ExitCode.h"
#include "TimeText.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::Change;

// " (it holds changes 4 to 17)", or that it holds none.
std::string holdings(const std::vector<Change>& history) {
    // Checked first, since front() and back() need at least one change.
    if (history.empty()) return " (it holds none)";
    return " (it holds changes " + std::to_string(history.front().id) + " to " + std::to_string(history.back().id) +
           ")";
}

// last must point at a change, not at end(), as one is added to it. When it is the newest change,
// the result is empty.
std::vector<Change> after(const std::vector<Change>& history, std::vector<Change>::const_iterator last) {
    return std::vector<Change>(last + 1, history.end());
}

// "1 change", "2 changes".
std::string counted(std::int64_t count) { return std::to_string(count) + (count == 1 ? " change" : " changes"); }

std::vector<Change> lastChanges(const std::vector<Change>& history, std::int64_t count) {
    const auto held = static_cast<std::int64_t>(history.size());
    if (held < count)
        throw HostError(Failure, "cannot take back " + counted(count) + ": the history holds " +
                                     (held == 0 ? std::string("none") : "only " + counted(held)));
    return std::vector<Change>(history.end() - count, history.end());
}

std::vector<Change> afterChange(const std::vector<Change>& history, std::int64_t id) {
    const auto found =
        std::find_if(history.begin(), history.end(), [&](const Change& change) { return change.id == id; });
    if (found == history.end())
        throw HostError(Failure, "the history holds no change " + std::to_string(id) + holdings(history));
    return after(history, found);
}

// Searches from the newest end, so that of several changes made at the same time the last one
// counts. With times 100, 200, 200, 300 and atMs 200, the second 200 is found and only the change
// at 300 is returned.
std::vector<Change> afterTime(const std::vector<Change>& history, std::int64_t atMs) {
    const auto last =
        std::find_if(history.rbegin(), history.rend(), [&](const Change& change) { return change.atMs <= atMs; });
    if (last == history.rend())
        throw HostError(Failure,
                        "the history holds no change made at or before " + localTimeText(atMs) +
                            (history.empty() ? holdings(history)
                                             : " (its first was made " + localTimeText(history.front().atMs) + ")"));
    // base() of a reverse iterator points one past its element, so std::prev leads back to the
    // change found.
    return after(history, std::prev(last.base()));
}

}  // namespace

std::vector<Change> changesTakenBack(const std::vector<Change>& history, const TakeBackTarget& target) {
    switch (target.kind) {
        case TakeBackTarget::Kind::LastChanges:
            return lastChanges(history, target.value);
        case TakeBackTarget::Kind::AfterChange:
            return afterChange(history, target.value);
        case TakeBackTarget::Kind::AfterTime:
            break;
    }
    return afterTime(history, target.value);
}

// The first change of an attribute gives the step its value before and its id; later ones only
// move the value it has now. Changes from A to B and from B to C become one step with A before and
// C now. The steps keep the order in which their attributes first changed, and an attribute that
// came back to its old value still gets one.
std::vector<TakeBackStep> takeBackSteps(const std::vector<Change>& changes) {
    std::vector<TakeBackStep> steps;
    for (const Change& change : changes) {
        const auto step = std::find_if(steps.begin(), steps.end(), [&](const TakeBackStep& known) {
            return known.node == change.node && known.attribute == change.attribute;
        });
        if (step == steps.end())
            steps.push_back({change.node, change.nodeId, change.attribute, change.after, change.before, change.id});
        else
            step->now = change.after;
    }
    return steps;
}

}  // namespace cs2host
