// The history the SQLite store keeps: each change of an attribute recorded whole with its
// author, in the transaction of the change; nothing for a write of the value already there;
// the bounds the store keeps; the queries that read it back, and a change taken back.
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "persist/StoreHistory.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using namespace kez::ctlrsvc::persistlib;
using Kind = RecordedValue::Kind;

// Attributes of the settings node mNode. A new store already reads as the empty text for kText,
// false for kFlag and number 3 of type 94 for kRecord, so a first write is recorded against these
// values.
constexpr std::int32_t kText = 446;
constexpr std::int32_t kOtherText = 447;
constexpr std::int32_t kFlag = 485;
constexpr std::int32_t kRecord = 449;

// Wall-clock milliseconds since the epoch, the scale of Change::atMs, so that a recorded time can
// be compared with readings taken around the write.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// These three build expected values in the field order kind, text, number, type. A flag travels as
// number 1 or 0 with an empty text; record() takes the type first, as RemAttributeValue::stored
// does, and swaps the two into field order.
RecordedValue text(std::string value) { return {Kind::Text, std::move(value), 0, 0}; }
RecordedValue flag(bool on) { return {Kind::Flag, {}, on ? 1 : 0, 0}; }
RecordedValue record(std::int32_t type, std::int32_t number, std::string name) {
    return {Kind::Record, std::move(name), number, type};
}

class StoreHistory : public ::testing::Test {
protected:
    // The command is set by a free function, not through the store, so it would outlive a test;
    // clearing it on both sides keeps one test's "set" from being recorded as the author in the
    // next.
    StoreHistory() { setChangeCommand(""); }
    ~StoreHistory() override { setChangeCommand(""); }

    std::vector<Change> history(HistoryQuery query = {}) { return readHistory(*mStore, query); }
    std::vector<Change> oldestFirst() {
        HistoryQuery query;
        query.order = HistoryQuery::Order::OldestFirst;
        return history(query);
    }
    // Runs sql on a connection of its own, as another program would.
    void runSql(const std::string& sql) const {
        sqlite3* database = nullptr;
        // A failed ASSERT returns from runSql alone; the calling test goes on with the statement
        // not run.
        ASSERT_EQ(sqlite3_open(mPath.c_str(), &database), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        // SQLite allocates the message and leaves it to the caller to free; after a success it is
        // null, which sqlite3_free accepts.
        sqlite3_free(error);
        sqlite3_close(database);
    }

    // The first column of the first row of sql, run on a connection of its own, as a number.
    std::int64_t numberOf(const std::string& sql) const {
        sqlite3* database = nullptr;
        sqlite3_stmt* statement = nullptr;
        std::int64_t number = -1;
        if (sqlite3_open(mPath.c_str(), &database) == SQLITE_OK &&
            sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            number = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return number;
    }

    // The order of these members matters: the path needs the directory, the store the path and the
    // node key the store. Destruction runs backwards, so the fixture lets go of the store before
    // the directory goes.
    const cs2test::ScratchDirectory mDirectory;
    const std::string mPath = mDirectory.file("settings.db");
    const std::shared_ptr<StoreBackend> mStore = openSqliteStore(mPath).backend;
    const NodeKey mNode = mStore->child(mStore->child(mStore->rootKey(), 171), 134);
};

TEST_F(StoreHistory, StartsEmptyWithTheFactorySettingsAndRecordsEachKindWholeWithItsAuthor) {
    EXPECT_TRUE(history().empty()) << "a new store's factory settings are no change";
    // Taken before the first write and again after the last, these two readings bracket the time
    // of each change.
    const std::int64_t before = nowMs();
    mStore->setString(mNode, kText, "Fogra 39");
    setChangeCommand("set");
    mStore->setBool(mNode, kFlag, true);
    mStore->setRecord(mNode, kRecord, RemAttributeValue::stored(94, 4, "INTENT_SATURATION"));
    const std::int64_t after = nowMs();

    const std::vector<Change> changes = oldestFirst();
    ASSERT_EQ(changes.size(), 3u);
    const struct {
        std::int32_t attribute;
        RecordedValue before, after;
        const char* command;
    } expected[] = {
        {kText, text(""), text("Fogra 39"), ""},
        {kFlag, flag(false), flag(true), "set"},
        {kRecord, record(94, 3, "INTENT_PERCEPTUAL"), record(94, 4, "INTENT_SATURATION"), "set"},
    };
    // The command is read at each write: the first change was made before setChangeCommand and
    // carries an empty command, the later two carry "set".
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        const Change& change = changes[i];
        EXPECT_EQ(change.attribute, expected[i].attribute);
        EXPECT_EQ(change.before, expected[i].before);
        EXPECT_EQ(change.after, expected[i].after);
        EXPECT_EQ(change.command, expected[i].command);
        EXPECT_EQ(change.node, mNode);
        EXPECT_EQ(change.nodeId, 134);
        EXPECT_EQ(change.program, program_invocation_short_name);
        EXPECT_EQ(change.pid, getpid());
        EXPECT_EQ(change.uid, static_cast<std::int64_t>(getuid()));
        EXPECT_FALSE(change.user.empty());
        EXPECT_GE(change.atMs, before);
        EXPECT_LE(change.atMs, after);
        if (i > 0) {
            EXPECT_GT(change.id, changes[i - 1].id);
        }
    }
    EXPECT_EQ(history().front().id, changes.back().id) << "newest first by default";
}

TEST_F(StoreHistory, AWriteOfTheValueThereAlreadyRecordsNothing) {
    mStore->setString(mNode, kText, "a");
    mStore->setString(mNode, kText, "a");
    mStore->setBool(mNode, kFlag, false);  // the factory value
    mStore->setRecord(mNode, kRecord, RemAttributeValue::stored(94, 3, "INTENT_PERCEPTUAL"));
    // Of the four writes the first alone changed something: the second repeats "a", the other two
    // repeat factory values.
    EXPECT_EQ(history().size(), 1u);
    // The same number under another type code, or as another kind, is a change.
    mStore->setRecord(mNode, kRecord, RemAttributeValue::stored(95, 3, "INTENT_PERCEPTUAL"));
    mStore->setString(mNode, kFlag, "on");
    EXPECT_EQ(history().size(), 3u);
}

TEST_F(StoreHistory, AChangeAndItsRecordLandTogetherOrNotAtAll) {
    {
        // Leaving the block without commit() rolls back both attributes along with their history
        // rows.
        StoreTransaction dropped(mStore);
        mStore->setString(mNode, kText, "dropped");
        mStore->setString(mNode, kOtherText, "dropped");
    }
    EXPECT_TRUE(history().empty());
    {
        StoreTransaction kept(mStore);
        mStore->setString(mNode, kText, "kept");
        mStore->setString(mNode, kOtherText, "kept");
        EXPECT_EQ(history().size(), 2u) << "the transaction sees its own records";
        kept.commit();
    }
    // A separate connection sees committed data only, so this proves that the records reached the
    // file and not just the writer's view.
    const auto reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    EXPECT_EQ(readHistory(*reader, {}).size(), 2u);
}

// Pruned with every 64th change: 63 changes made 400 days ago and a 64th now keep the 5
// newest, however old; 64 more recent ones then all stay, beyond the 5, as the days keep them.
TEST_F(StoreHistory, KeepsWhicheverOfItsBoundsKeepsMore) {
    // Each number becomes a different text, so each call records one change, and in a new store
    // the change's id equals its number.
    const auto change = [this](int number) { mStore->setString(mNode, kText, std::to_string(number)); };
    for (int number = 1; number <= 63; ++number) change(number);
    // 86400000 is a day in milliseconds. Only the count bound is lowered to 5; the bound in days
    // stays at its default, which must lie below 400 for the aged rows to fall outside it.
    runSql("UPDATE history SET at_ms = at_ms - 400 * 86400000; UPDATE history_bounds SET changes = 5");
    change(64);
    std::vector<Change> kept = oldestFirst();
    ASSERT_EQ(kept.size(), 5u);
    // The 64th change prunes: the five newest are 60 to 64, four of them too old by days but held
    // by the count.
    EXPECT_EQ(kept.front().after, text("60"));
    for (int number = 65; number <= 128; ++number) change(number);
    kept = oldestFirst();
    // The prune at 128 holds 124 to 128 by count and 64 to 128 by age. The wider range wins, which
    // leaves 128 - 64 + 1 = 65 changes; the aged 60 to 63 now fail both bounds and go.
    ASSERT_EQ(kept.size(), 65u);
    EXPECT_EQ(kept.front().after, text("64"));
    EXPECT_EQ(kept.back().id, 128) << "ids go on from where the pruned ones left off";
}

// Texts longer than the history keeps twice.
const std::string kLongA(2000, 'a');
const std::string kLongB(2000, 'b');
const std::string kLongC(2000, 'c');

// A long text that a change writes is kept once in the history: as that change's new value,
// which the next change of the attribute names as its old one. A value put there by other
// hands, which no change holds, is kept whole.
TEST_F(StoreHistory, KeepsALongTextOnceForTheChangeThatWroteItAndTheNextOne) {
    mStore->setString(mNode, kText, kLongA);
    mStore->setString(mNode, kText, kLongB);
    mStore->setString(mNode, kOtherText, kLongB);
    mStore->setString(mNode, kText, "short");
    mStore->setString(mNode, kText, kLongA);
    runSql("UPDATE attributes SET text = '" + kLongC + "' WHERE id = " + std::to_string(kText));
    mStore->setString(mNode, kText, kLongB);
    const struct {
        std::int32_t attribute;
        std::string before, after;
    } expected[] = {
        {kText, "", kLongA},      {kText, kLongA, kLongB},  {kOtherText, "", kLongB},
        {kText, kLongB, "short"}, {kText, "short", kLongA}, {kText, kLongC, kLongB},
    };
    const std::vector<Change> changes = oldestFirst();
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].attribute, expected[i].attribute) << i;
        EXPECT_EQ(changes[i].before, text(expected[i].before)) << i;
        EXPECT_EQ(changes[i].after, text(expected[i].after)) << i;
    }
    // Each new value once, the old ones that no change held ("", "short", C) besides.
    const std::int64_t kept = 5 * 2000 + 5 + 5 + 2000;
    EXPECT_EQ(numberOf("SELECT sum(coalesce(length(old_text), 0) + coalesce(length(new_text), 0)) FROM history"), kept);
    writeRecorded(*mStore, mNode, kText, changes.back().before);
    EXPECT_EQ(history().front().before, text(kLongB)) << "taking a change back shows what it replaced";
    EXPECT_EQ(history().front().after, text(kLongC));
}

// A change that holds the old value of a later one and is pruned leaves that later change a
// copy of it.
TEST_F(StoreHistory, APrunedChangeLeavesTheLongTextItHeldToTheChangeAfterIt) {
    mStore->setString(mNode, kText, kLongA);
    mStore->setString(mNode, kText, kLongB);
    for (int number = 3; number <= 63; ++number) mStore->setString(mNode, kOtherText, std::to_string(number));
    runSql("UPDATE history SET at_ms = at_ms - 400 * 86400000; UPDATE history_bounds SET changes = 63");
    mStore->setString(mNode, kOtherText, "64");
    const std::vector<Change> kept = oldestFirst();
    ASSERT_EQ(kept.size(), 63u);
    EXPECT_EQ(kept.front().id, 2);
    EXPECT_EQ(kept.front().before, text(kLongA));
    EXPECT_EQ(kept.front().after, text(kLongB));
}

TEST_F(StoreHistory, ANewStoreKeepsTheDefaultBounds) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(mPath.c_str(), &database), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT changes, days FROM history_bounds", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(statement, 0), kKeptChanges);
    EXPECT_EQ(sqlite3_column_int64(statement, 1), kKeptDays);
    // The bounds are a single row; a second would make it unclear which one applies.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

TEST_F(StoreHistory, ReadsTheChangesAQueryAsksFor) {
    for (const std::int32_t attribute : {kText, kOtherText, kText, kOtherText, kText})
        mStore->setString(mNode, attribute, "v" + std::to_string(history().size()));
    const std::vector<Change> all = oldestFirst();
    ASSERT_EQ(all.size(), 5u);
    const auto ids = [](const std::vector<Change>& changes) {
        std::vector<std::int64_t> found;
        for (const Change& change : changes) found.push_back(change.id);
        return found;
    };
    HistoryQuery ofOther;
    ofOther.attributes = {kOtherText};
    EXPECT_EQ(ids(history(ofOther)), (std::vector<std::int64_t>{all[3].id, all[1].id}));
    HistoryQuery lastTwo;
    lastTwo.limit = 2;
    EXPECT_EQ(ids(history(lastTwo)), (std::vector<std::int64_t>{all[4].id, all[3].id}));
    HistoryQuery twoBefore;
    twoBefore.beforeId = all[3].id;
    twoBefore.limit = 2;
    EXPECT_EQ(ids(history(twoBefore)), (std::vector<std::int64_t>{all[2].id, all[1].id}));
    HistoryQuery after;
    after.afterId = all[2].id;
    after.order = HistoryQuery::Order::OldestFirst;
    EXPECT_EQ(ids(history(after)), (std::vector<std::int64_t>{all[3].id, all[4].id}));
    runSql("UPDATE history SET at_ms = 1000 WHERE seq <= " + std::to_string(all[1].id));
    HistoryQuery since;
    since.sinceMs = 1001;
    EXPECT_EQ(history(since).size(), 3u);
}

TEST_F(StoreHistory, TakesAChangeBackAsItWasRecordedAndRecordsThatToo) {
    mStore->setRecord(mNode, kRecord, RemAttributeValue::stored(94, 4, "INTENT_SATURATION"));
    // Newest first by default, so front() is the change just made; its before is the factory
    // record.
    const Change change = history().front();
    EXPECT_EQ(readRecorded(*mStore, mNode, kRecord), change.after);
    writeRecorded(*mStore, mNode, kRecord, change.before);
    EXPECT_EQ(readRecorded(*mStore, mNode, kRecord), change.before);
    // Taking back is an ordinary write with a record of its own, so the newest change is now the
    // first one with before and after swapped; the first stays in the history.
    const Change takenBack = history().front();
    EXPECT_EQ(takenBack.before, change.after);
    EXPECT_EQ(takenBack.after, change.before);
    EXPECT_EQ(readRecorded(*mStore, mNode, 9999).kind, Kind::Absent);
    EXPECT_THROW(writeRecorded(*mStore, mNode, kText, RecordedValue{}), StoreError);
    // Two to the 40th fits the recorded 64-bit number but not a 32-bit record number. It must be
    // refused rather than cut down, since its low 32 bits are 0 and would pass for a real number.
    const RecordedValue beyondARecord{Kind::Record, "x", std::int64_t{1} << 40, 94};
    EXPECT_THROW(writeRecorded(*mStore, mNode, kRecord, beyondARecord), StoreError);
    EXPECT_EQ(readRecorded(*mStore, mNode, kRecord), change.before) << "a refused write writes nothing";
}

// Ids grow in commit order or the change fails: past the largest id there can be (a history
// changed by other hands), SQLite would pick one at random.
TEST_F(StoreHistory, AChangeAfterTheLargestIdFailsAndChangesNothing) {
    mStore->setString(mNode, kText, "a");
    // This is the largest signed 64-bit integer. The history holds one row here, so setting seq
    // without a WHERE clause cannot make two ids collide.
    runSql("UPDATE history SET seq = 9223372036854775807");
    EXPECT_THROW(mStore->setString(mNode, kText, "b"), StoreError);
    // The value is still "a" although only its record could not be made: the attribute's write is
    // undone with it.
    EXPECT_EQ(mStore->getString(mNode, kText), "a");
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(StoreHistory, TheMemoryStoreKeepsNone) {
    const auto memory = openMemoryStore();
    // A store without a history throws rather than returning an empty list, which a caller could
    // mistake for a store where nothing has changed yet.
    EXPECT_THROW(readHistory(*memory, {}), StoreError);
    EXPECT_THROW(readRecorded(*memory, memory->rootKey(), kText), StoreError);
}

}  // namespace
}  // namespace platformtest
