#include "HistoryCommands.h"

#include <cerrno>

#include "ChangeOutput.h"
#include "RecordedReader.h"
#include "StandardOutput.h"
#include "StoreWatch.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::HistoryQuery;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::readHistory;
using kez::ctlrsvc::persistlib::StoreAccess;

// Looks in a row at a store that cannot be read (1, 2, 4 ... ms after a write, then each
// second) before that is reported.
constexpr int kLooksAtAnUnreadableStore = 12;

// The id of the newest change recorded, 0 where there is none.
std::int64_t newestId(kez::ctlrsvc::persistlib::StoreBackend& store) {
    HistoryQuery newest;
    newest.limit = 1;
    const auto changes = readHistory(store, newest);
    return changes.empty() ? 0 : changes.front().id;
}

}  // namespace

ExitCode watchChanges(Session& session, StagingStore& staging) {
    // Watching first, so that a change committed from here on wakes the wait below.
    StoreWatch watch(session.request.store);
    const auto requireSameStore = [&] {
        if (watch.storeReplaced())
            throw HostError(Failure,
                            "the store or its log's index was removed or another put in its place while it was "
                            "watched");
    };
    // The store was opened before: where its log or index was missing then, it was read from
    // a private copy, which no writer changes. Opened anew now, it is read in place wherever
    // a writer has made them since; where it has not, the watch wakes once one does. Opened
    // anew after the file was written, it shows what was written past SQLite too.
    const auto openAnew = [&] {
        requireSameStore();
        staging.replaceBeneath(openSqliteStore(session.request.store, StoreAccess::Reading).backend);
        watch.noteIndex();
    };
    openAnew();
    HistoryQuery query = session.plan.recorded.query;
    query.order = HistoryQuery::Order::OldestFirst;
    query.afterId = newestId(staging.beneath());
    if (session.request.once) query.limit = 1;
    RecordedReader reader(session.access, staging);
    int failedLooks = 0;  // in a row, at a store that could not be read
    bool reopen = false;
    for (;;) {
        // Before the store's own look at its files, which would read a store put in its place.
        requireSameStore();
        std::vector<kez::ctlrsvc::persistlib::Change> changes;
        bool wentBack = false;
        try {
            if (reopen || failedLooks > 0) openAnew();
            changes = readHistory(staging.beneath(), query);
            wentBack = changes.empty() && newestId(staging.beneath()) < query.afterId;
            failedLooks = 0;
            reopen = false;
        } catch (const kez::ctlrsvc::persistlib::StoreError&) {
            // A file read while it is written over (a copy put over it) reads whole at a later
            // look, which the rest of the writing brings.
            if (++failedLooks == kLooksAtAnUnreadableStore) throw;
        }
        if (!changes.empty()) {
            int error = 0;
            watch.stoppable([&] {
                for (const auto& change : changes) {
                    session.out << historyEntry(reader, change, session.request.json);
                    query.afterId = change.id;
                }
                error = StandardOutput::errorOf(session.out);
            });
            // Any other failure to write is the host's to report, as for every command.
            if (error != 0) return error == EPIPE ? ClosedPipe : Success;
            if (session.request.once) return Success;
        }
        if (wentBack)
            throw HostError(Failure,
                            "the store's history went back to an older state while it was watched "
                            "(an older copy put over it, or its log removed?); watch it anew");
        switch (watch.wait()) {
            case StoreWatch::Wake::MayHaveChanged:
                break;
            case StoreWatch::Wake::FileWritten:
            case StoreWatch::Wake::LogMade:
                reopen = true;
                break;
            case StoreWatch::Wake::Stopped:
                return Success;
            case StoreWatch::Wake::OutputClosed:
                return ClosedPipe;
        }
    }
}

}  // namespace cs2host
