#include "HistoryCommands.h"

#include <algorithm>
#include <cstddef>

#include "ChangeOutput.h"
#include "RecordedReader.h"
#include "StandardOutput.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

// Changes read at once: a history of any length is shown in pages of this many, so that what
// the command holds does not grow with it.
constexpr std::size_t kPage = 64;

}  // namespace

ExitCode showHistory(Session& session, StagingStore& staging) {
    using kez::ctlrsvc::persistlib::StoreTransaction;
    StoreTransaction snapshot(session.store, StoreTransaction::Kind::Reading);
    RecordedReader reader(session.access, staging);
    kez::ctlrsvc::persistlib::HistoryQuery query = session.plan.recorded.query;
    std::size_t left = query.limit;  // 0: all
    for (;;) {
        query.limit = left == 0 ? kPage : std::min(left, kPage);
        const auto page = kez::ctlrsvc::persistlib::readHistory(staging.beneath(), query);
        for (const auto& change : page) session.out << historyEntry(reader, change, session.request.json);
        // Output lost (a full disk, a closed pipe) loses the rest too: the host says so.
        if (StandardOutput::lost(session.out) || page.size() < query.limit || page.size() == left) break;
        if (left != 0) left -= page.size();
        query.beforeId = page.back().id;
    }
    snapshot.commit();
    return Success;
}

}  // namespace cs2host
