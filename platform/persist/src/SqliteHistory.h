// The history table of an SQLite store: records a change in the transaction that makes it,
// prunes what lies beyond the store's bounds, and reads the changes back. Owned by the
// SqliteBackend of a store of the newest schema; used under the backend's lock.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persist/StoreHistory.h"
#include "persist/src/ChangeAuthor.h"
#include "persist/src/SqliteConnection.h"
#include "persist/src/SqliteStatement.h"
#include "persist/src/SqliteStatements.h"

namespace kez::ctlrsvc::persistlib {

class SqliteHistory {
public:
    // Every kPruneEvery-th change prunes, up to kPrunedAtOnce changes: twice as many as come
    // meanwhile, so that a store beyond its bounds comes back within them, and the pages of
    // the oldest changes are written once for many changes, not with each.
    static constexpr std::int64_t kPruneEvery = 64;
    static constexpr std::int64_t kPrunedAtOnce = 2 * kPruneEvery;
    // The first schema version that keeps a history.
    static constexpr std::int64_t kFirstVersion = 3;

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
        const std::optional<std::int64_t> holder = oldValueHolder(node, id);
        mRecord.execute(changeId, now, author.program, static_cast<std::int64_t>(::getpid()), author.uid, author.user,
                        changeCommand(), node, id, kind, text, number, typeCode, holder);
        if (sqlite3_changes(mConnection.handle()) == 0) return false;
        if (holder) mShareLongValue.execute(*holder, node, id, changeId);
        if (isLong(text)) mAddLongValue.execute(node, id, changeId);
        if (changeId % kPruneEvery == 0) prune(now);
        return true;
    }

    // The changes that match query, of a store of schema version 3 or newer.
    std::vector<Change> read(const HistoryQuery& query, std::int64_t schemaVersion);
    RecordedValue stored(NodeKey node, std::int32_t id);

private:
    static std::int64_t nowMs();
    static bool isLong(const std::string& text) noexcept { return text.size() > sqlitestatements::kLongValueLeast; }
    static bool isLong(std::nullptr_t) noexcept { return false; }
    // Raises StoreError where the history holds the largest id there can be.
    std::int64_t nextChangeId();
    // The change whose new value, a long one, the attribute holds now, if any.
    std::optional<std::int64_t> oldValueHolder(NodeKey node, std::int32_t id);
    // Removes what lies beyond the bounds, a copy of each old value it held kept by the change
    // that shares it.
    void prune(std::int64_t now);

    SqliteConnection& mConnection;
    SqliteStatement mNextChangeId;
    SqliteStatement mNewestLongValue;
    SqliteStatement mHoldsNewValue;
    SqliteStatement mRecord;
    SqliteStatement mShareLongValue;
    SqliteStatement mAddLongValue;
    SqliteStatement mKeepPrunedValues;
    SqliteStatement mPruneLongValues;
    SqliteStatement mPrune;
    // Of the newest schema, then of version 3, newest first and oldest first.
    SqliteStatement mReadings[2][2];
    SqliteStatement mSelectStored;
};

}  // namespace kez::ctlrsvc::persistlib
