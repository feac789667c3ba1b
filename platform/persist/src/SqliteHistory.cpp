/*
 * Gives each change to an attribute an id and a time, finds whether its old text already stands in
 * an earlier change, prunes old changes, and reads the history back as Change values. The template
 * record() in the header drives the first part: it takes the time, the next id and the holder of
 * the old value, inserts the change, and prunes on every 64th id. All the statements run on one
 * connection, so they see what its open transaction has written so far. The caller must write the
 * attribute's new value only after record(), since the old value is looked up in the store as it
 * stands.
 */
#include "persist/src/SqliteHistory.h"

#include <chrono>
#include <limits>
#include <string>

#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteStatements.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr std::pair<const char*, RecordedValue::Kind> kKinds[] = {
    {sqlitestatements::kKindText, RecordedValue::Kind::Text},
    {sqlitestatements::kKindFlag, RecordedValue::Kind::Flag},
    {sqlitestatements::kKindRecord, RecordedValue::Kind::Record},
};

// The value whose kind, text, number and type code stand in four columns from first; a kind
// this program does not write reads as absent.
RecordedValue valueAt(const SqliteStatement::Run& run, int first) {
    RecordedValue value;
    // A null kind marks a change with no value on this side, such as the old side of an
    // attribute's first setting.
    if (run.isNull(first)) return value;
    const std::string kind = run.text(first);
    for (const auto& [column, known] : kKinds)
        if (kind == column) value.kind = known;
    if (value.kind == RecordedValue::Kind::Absent) return value;
    if (!run.isNull(first + 1)) value.text = run.text(first + 1);
    value.number = run.integer(first + 2);
    value.typeCode = run.integer(first + 3);
    return value;
}

// The attribute ids as the history statement matches them: ",446,449,".
std::string idList(const std::vector<std::int32_t>& ids) {
    // The comma on both sides of each id keeps 44 from matching inside 446; no ids give an empty
    // string, not a lone comma.
    if (ids.empty()) return {};
    std::string list = ",";
    for (const std::int32_t id : ids) list += std::to_string(id) + ',';
    return list;
}

}  // namespace

SqliteHistory::SqliteHistory(SqliteConnection& connection)
    : mConnection(connection),
      mNextChangeId(connection, sqlitestatements::kNextChangeId),
      mNewestLongValue(connection, sqlitestatements::kNewestLongValue),
      mHoldsNewValue(connection, sqlitestatements::kHoldsNewValue),
      mRecord(connection, sqlitestatements::kRecordChange),
      mShareLongValue(connection, sqlitestatements::kShareLongValue),
      mAddLongValue(connection, sqlitestatements::kAddLongValue),
      mKeepPrunedValues(connection, sqlitestatements::kKeepPrunedValues),
      mPruneLongValues(connection, sqlitestatements::kPruneLongValues),
      mPrune(connection, sqlitestatements::kPruneHistory),
      mReadings{{{connection, sqlitestatements::kSelectHistoryNewestFirst},
                 {connection, sqlitestatements::kSelectHistoryOldestFirst}},
                {{connection, sqlitestatements::kSelectVersion3HistoryNewestFirst},
                 {connection, sqlitestatements::kSelectVersion3HistoryOldestFirst}}},
      mSelectStored(connection, sqlitestatements::kSelectStored) {}

std::int64_t SqliteHistory::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// SQLite turns an integer sum beyond 64 bits into a real instead of wrapping it, so the type test
// catches an exhausted id range before a wrong id is used.
std::int64_t SqliteHistory::nextChangeId() {
    SqliteStatement::Run run = mNextChangeId.run();
    if (!run.next() || !run.isInteger(0))
        throw StoreError(storeNamed(mConnection.path()) +
                         " cannot record another change: its history holds the "
                         "largest id there can be");
    return run.integer(0);
}

std::optional<std::int64_t> SqliteHistory::oldValueHolder(NodeKey node, std::int32_t id) {
    // Most attributes never held a long value: one look at the table of long values.
    std::int64_t newest = 0;
    {
        SqliteStatement::Run run = mNewestLongValue.run(node, static_cast<std::int64_t>(id));
        // An attribute without long values may show as no row or as a row holding null, so both
        // are tested.
        if (!run.next() || run.isNull(0)) return std::nullopt;
        newest = run.integer(0);
    }
    // The newest long value may have been replaced since: if change 10 set a long text and change
    // 11 a short one, 10 is found above but no longer holds the current value, and nothing is
    // shared.
    SqliteStatement::Run run = mHoldsNewValue.run(newest, node, static_cast<std::int64_t>(id));
    if (!run.next()) return std::nullopt;
    return newest;
}

// The order matters: shared old texts are copied to the changes that name them while the rows
// holding them still exist. All three statements take the same time and limit, so that they work
// to the same bounds.
void SqliteHistory::prune(std::int64_t now) {
    mKeepPrunedValues.execute(now, kPrunedAtOnce);
    mPruneLongValues.execute(now, kPrunedAtOnce);
    mPrune.execute(now, kPrunedAtOnce);
}

std::vector<Change> SqliteHistory::read(const HistoryQuery& query, std::int64_t schemaVersion) {
    // Only version 3 picks the second row of readings; any other version is read as the newest
    // schema.
    SqliteStatement& statement =
        mReadings[schemaVersion == kFirstVersion ? 1 : 0][query.order == HistoryQuery::Order::NewestFirst ? 0 : 1];
    // SQLite takes a negative LIMIT as no limit, so a query limit of 0 returns every match.
    const std::int64_t limit = query.limit == 0 ? -1 : static_cast<std::int64_t>(query.limit);
    // beforeId is exclusive but the statement's bound is inclusive: 100 becomes 99, and 0 leaves
    // the range open.
    const std::int64_t throughId = query.beforeId == 0 ? std::numeric_limits<std::int64_t>::max() : query.beforeId - 1;
    std::vector<Change> changes;
    SqliteStatement::Run run =
        statement.run(query.afterId, query.sinceMs.value_or(std::numeric_limits<std::int64_t>::min()),
                      idList(query.attributes), limit, throughId);
    while (run.next()) {
        Change change;
        change.id = run.integer(0);
        change.atMs = run.integer(1);
        change.program = run.text(2);
        change.pid = run.integer(3);
        change.uid = run.integer(4);
        change.user = run.text(5);
        change.command = run.text(6);
        change.node = run.integer(7);
        change.nodeId = static_cast<std::int32_t>(run.integer(8));
        change.attribute = static_cast<std::int32_t>(run.integer(9));
        // Each value takes four columns: the old one 10 to 13, the new one 14 to 17.
        change.before = valueAt(run, 10);
        change.after = valueAt(run, 14);
        changes.push_back(std::move(change));
    }
    return changes;
}

RecordedValue SqliteHistory::stored(NodeKey node, std::int32_t id) {
    SqliteStatement::Run run = mSelectStored.run(node, id);
    return run.next() ? valueAt(run, 0) : RecordedValue{};
}

}  // namespace kez::ctlrsvc::persistlib
