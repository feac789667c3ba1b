// The history table of an SQLite store: records a change in the transaction that makes it,
// prunes what lies beyond the store's bounds, and reads the changes back. Owned by the
// SqliteBackend of a store of the newest schema; used under the backend's lock.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "persist/StoreHistory.h"
#include "persist/src/ChangeAuthor.h"
#include "persist/src/SqliteConnection.h"
#include "persist/src/SqliteStatement.h"

namespace kez::ctlrsvc::persistlib {

class SqliteHistory {
public:
    // Every kPruneEvery-th change prunes, up to kPrunedAtOnce changes: twice as many as come
    // meanwhile, so that a store beyond its bounds comes back within them, and the pages of
    // the oldest changes are written once for many changes, not with each.
    static constexpr std::int64_t kPruneEvery = 64;
    static constexpr std::int64_t kPrunedAtOnce = 2 * kPruneEvery;

    explicit SqliteHistory(SqliteConnection& connection);

    // Records that attribute id of node now takes the value of kind with these parts (each
    // a value or nullptr), pruning now and then; false, recording nothing, where it holds
    // that already.
    // Call inside the write transaction that then writes the value.
    template <class Text, class Number, class TypeCode>
    bool record(NodeKey node, std::int32_t id, const char* kind, const Text& text, const Number& number,
                const TypeCode& typeCode) {
        const ChangeAuthor& author = processAuthor();
        const std::int64_t now = nowMs();
        const std::int64_t changeId = nextChangeId();
        mRecord.execute(changeId, now, author.program, static_cast<std::int64_t>(::getpid()), author.uid, author.user,
                        changeCommand(), node, id, kind, text, number, typeCode);
        if (sqlite3_changes(mConnection.handle()) == 0) return false;
        if (changeId % kPruneEvery == 0) mPrune.execute(now, kPrunedAtOnce);
        return true;
    }

    std::vector<Change> read(const HistoryQuery& query);
    RecordedValue stored(NodeKey node, std::int32_t id);

private:
    static std::int64_t nowMs();
    // Raises StoreError where the history holds the largest id there can be.
    std::int64_t nextChangeId();

    SqliteConnection& mConnection;
    SqliteStatement mNextChangeId;
    SqliteStatement mRecord;
    SqliteStatement mPrune;
    SqliteStatement mNewestFirst;
    SqliteStatement mOldestFirst;
    SqliteStatement mSelectStored;
};

}  // namespace kez::ctlrsvc::persistlib
