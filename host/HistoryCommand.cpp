/*
 * Prints the recorded changes that match the plan's query, with the query and the translation of
 * values inside one reading transaction.
 */
#include "HistoryCommands.h"

#include "ChangeOutput.h"
#include "RecordedReader.h"
#include "persist/PersistControl.h"

namespace cs2host {

ExitCode showHistory(Session& session, StagingStore& staging) {
    using kez::ctlrsvc::persistlib::StoreTransaction;
    StoreTransaction snapshot(session.store, StoreTransaction::Kind::Reading);
    RecordedReader reader(session.access, staging);
    // The history is read beneath the staging store, while the reader translates values through
    // it.
    for (const auto& change : kez::ctlrsvc::persistlib::readHistory(staging.beneath(), session.plan.recorded.query))
        session.out << historyEntry(reader, change, session.request.json);
    snapshot.commit();
    return Success;
}

}  // namespace cs2host
