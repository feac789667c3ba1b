/*
 * Takes recorded changes back in two passes inside one transaction. The first pass compares what
 * the store holds for each step with what the history says it must hold, and gathers refusals and
 * output lines. The second writes the old values. A single refusal throws between the two, so a
 * target is taken back for all its attributes or for none. A dry run goes the same way under a
 * reading transaction and leaves out the second pass.
 */
#include "HistoryCommands.h"

#include <algorithm>

#include "ChangeLine.h"
#include "ChangeOutput.h"
#include "Failures.h"
#include "RecordedReader.h"
#include "TakeBack.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::HistoryQuery;
using kez::ctlrsvc::persistlib::RecordedValue;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreTransaction;

// The history that target is worked out from, oldest first: the last changes alone for undo.
std::vector<kez::ctlrsvc::persistlib::Change> historyFor(StoreBackend& store, const TakeBackTarget& target) {
    HistoryQuery query;
    // An id or a time can lie anywhere in the history, and changesTakenBack has to find it there,
    // so no limit is set on this query.
    if (target.kind != TakeBackTarget::Kind::LastChanges) {
        query.order = HistoryQuery::Order::OldestFirst;
        return kez::ctlrsvc::persistlib::readHistory(store, query);
    }
    // Without an order set, readHistory gives the newest first, so the limit keeps the last
    // changes. Of changes 1 to 5, a target of 2 reads 5 and 4, which the reversal turns into 4, 5
    // as takeBackSteps needs them.
    query.limit = static_cast<std::size_t>(target.value);
    auto changes = kez::ctlrsvc::persistlib::readHistory(store, query);
    std::reverse(changes.begin(), changes.end());
    return changes;
}

// Why step cannot be taken back, or nothing when it can.
std::string refusal(RecordedReader& reader, const Setting* setting, const std::string& name, const TakeBackStep& step,
                    const RecordedValue& now) {
    // Putting the old value back over one that the history does not know would lose it without a
    // trace. This check comes first, so a step that fails both is reported as a mismatch.
    if (now != step.now) {
        std::string found = shownRecorded(reader, setting, now);
        std::string recorded = shownRecorded(reader, setting, step.now);
        // Two values that the plug-in reads alike differ in what is stored.
        if (found == recorded) {
            found += " (stored " + storedRecorded(now) + ")";
            recorded += " (stored " + storedRecorded(step.now) + ")";
        }
        return name + " is " + found + " now, where the history says " + recorded +
               ": it was changed without being recorded";
    }
    if (step.back.kind == RecordedValue::Kind::Absent)
        return name + ": change " + std::to_string(step.oldestId) +
               " made it where it was absent, and a store cannot make it absent again";
    return {};
}

}  // namespace

ExitCode takeBackChanges(Session& session, StagingStore& staging) {
    const bool writing = !session.request.dryRun;
    // Opened before the history is read, so that the history, the comparison and the writes all
    // fall within it.
    StoreTransaction transaction(session.store,
                                 writing ? StoreTransaction::Kind::Writing : StoreTransaction::Kind::Reading);
    StoreBackend& store = staging.beneath();
    const TakeBackTarget& target = session.plan.recorded.takeBack;
    const std::vector<TakeBackStep> steps = takeBackSteps(changesTakenBack(historyFor(store, target), target));
    RecordedReader reader(session.access, staging);
    std::string refusals;
    std::string lines;
    for (const TakeBackStep& step : steps) {
        const Setting* setting = reader.settingOf(step.node, step.attribute);
        const std::string name = recordedName(setting, step.nodeId, step.attribute);
        const RecordedValue now = kez::ctlrsvc::persistlib::readRecorded(store, step.node, step.attribute);
        const std::string refused = refusal(reader, setting, name, step, now);
        // The loop goes on after a refusal, so that one run names every attribute in the way. An
        // attribute that went from 1 to 2 and back to 1 already holds its old value and gets no
        // line.
        if (!refused.empty())
            refusals += (refusals.empty() ? "" : "\n" + std::string(kMessagePrefix)) + refused;
        else if (now != step.back)
            lines +=
                settingChangeLine(name, shownRecorded(reader, setting, now), shownRecorded(reader, setting, step.back));
    }
    if (!refusals.empty()) throw HostError(Failure, refusals + "\n" + kMessagePrefix + "nothing was written");
    if (writing)
        for (const TakeBackStep& step : steps)
            kez::ctlrsvc::persistlib::writeRecorded(store, step.node, step.attribute, step.back);
    // The lines are printed only after the commit, so they never report a change that failed to
    // commit.
    transaction.commit();
    if (steps.empty()) session.err << kMessagePrefix << "nothing to take back: no change was made after that\n";
    if (!session.request.quiet) session.out << lines;
    if (!writing) session.err << kMessagePrefix << kDryRunNote;
    return Success;
}

}  // namespace cs2host
