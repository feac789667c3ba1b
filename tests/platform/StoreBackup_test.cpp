// Backups of the SQLite store through the platform's face: what marks a file as a backup,
// where a restore's changes go in the history whichever history is longer, and a backup the
// restore refuses, which leaves the store as it was.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "persist/StoreHistory.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using namespace kez::ctlrsvc::persistlib;
using ::testing::HasSubstr;

constexpr std::int32_t kText = 446;

// Every test gets a fixture of its own, and so a scratch directory of its own. The helpers pass
// paths rather than open stores, so no test holds a connection of the fixture's while a backup or
// restore works on the file.
class StoreBackup : public ::testing::Test {
protected:
    // The store at name, with text446 written writes times.
    std::string storeWritten(const std::string& name, int writes) const {
        // The name is also the stem of the values written, so a value read later tells which store
        // it came from and which write made it: "store.db" written 5 times ends at "store.db5".
        const std::string path = mDirectory.file(name);
        const std::shared_ptr<StoreBackend> store = openSqliteStore(path).backend;
        // Each write carries a new number because a write of the value already there records no
        // change; this way the history grows by one change a write.
        for (int write = 1; write <= writes; ++write)
            store->setString(settingsNode(*store), kText, name + std::to_string(write));
        return path;
    }
    static NodeKey settingsNode(StoreBackend& store) { return store.child(store.child(store.rootKey(), 171), 134); }
    static std::vector<Change> historyOf(const std::string& path) {
        // Opened for reading only, so that looking at the history adds nothing to it.
        const std::shared_ptr<StoreBackend> store = openSqliteStore(path, StoreAccess::Reading).backend;
        HistoryQuery all;
        // Oldest first puts the newest change at back(), which the tests rely on.
        all.order = HistoryQuery::Order::OldestFirst;
        return readHistory(*store, all);
    }

    cs2test::ScratchDirectory mDirectory;
};

TEST_F(StoreBackup, AFileIsABackupOnlyWhileItIsAStoreKeptWithARollbackJournalAndNothingBesideIt) {
    const std::string store = storeWritten("store.db", 1);
    const std::string backup = mDirectory.file("backup.db");
    writeSqliteBackup(store, backup);
    EXPECT_TRUE(isSqliteBackupFile(backup));
    EXPECT_FALSE(isSqliteBackupFile(store)) << "kept with a log";
    EXPECT_THROW(writeSqliteBackup(store, backup), StoreError) << "a backup goes to a new file";
    // Each companion is an empty file and is removed again before the next, so its mere presence,
    // alone, must be enough to disqualify the backup.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        { std::ofstream(backup + companion); }
        EXPECT_FALSE(isSqliteBackupFile(backup)) << companion;
        std::remove((backup + companion).c_str());
    }
    { std::ofstream(mDirectory.file("notes.txt")) << "SQLite format 3 and more, but no store\n"; }
    EXPECT_FALSE(isSqliteBackupFile(mDirectory.file("notes.txt")));
}

// The ids of the restore's changes follow both the store's history and the backup's, the
// longer of the two being either.
struct Histories {
    const char* name;
    // Both counts must be at least 1: the test takes back() of each history, which an empty one
    // does not have.
    int storeWrites;
    int backupWrites;
};

void PrintTo(const Histories& row, std::ostream* out) { *out << row.name; }

class StoreBackupHistories : public StoreBackup, public ::testing::WithParamInterface<Histories> {};

// The restored store ends with the backup's history under its old ids, plus one change for the
// restore itself. With 5 store writes and 2 backup writes, the ids 1 and 2 come from the backup
// and the third must be above 5, the newest of either.
TEST_P(StoreBackupHistories, RestoredChangesComeAfterEveryChangeOfEither) {
    const std::string store = storeWritten("store.db", GetParam().storeWrites);
    const std::string source = storeWritten("source.db", GetParam().backupWrites);
    const std::string backup = mDirectory.file("backup.db");
    writeSqliteBackup(source, backup);
    const std::vector<Change> backedUp = historyOf(source);
    const std::int64_t newest = std::max(historyOf(store).back().id, backedUp.back().id);

    // Text 446 is all that differs between the two stores, hence one change.
    EXPECT_EQ(restoreSqliteStore(store, backup), 1u);
    const std::vector<Change> history = historyOf(store);
    // Asserted, not expected, because the loop below indexes history by the backup's length.
    ASSERT_EQ(history.size(), backedUp.size() + 1);
    for (std::size_t i = 0; i < backedUp.size(); ++i) EXPECT_EQ(history[i].id, backedUp[i].id);
    const Change& restored = history.back();
    EXPECT_GT(restored.id, newest);
    // The old value is the store's own last one although its history gave way to the backup's:
    // "store.db5" to "source.db2" in the first case.
    EXPECT_EQ(restored.before.text, "store.db" + std::to_string(GetParam().storeWrites));
    EXPECT_EQ(restored.after.text, "source.db" + std::to_string(GetParam().backupWrites));
}

const Histories kHistories[] = {
    {"StoreLonger", 5, 2},
    {"BackupLonger", 2, 5},
    {"AsLong", 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Lengths, StoreBackupHistories, ::testing::ValuesIn(kHistories),
                         [](const auto& info) { return std::string(info.param.name); });

// No change can make an attribute absent, so a backup without one the store holds is refused.
TEST_F(StoreBackup, ABackupLackingAnAttributeTheStoreHoldsIsRefusedAndNothingWritten) {
    const std::string store = storeWritten("store.db", 1);
    {
        // The scope lets this connection go before the restore starts.
        const std::shared_ptr<StoreBackend> opened = openSqliteStore(store).backend;
        opened->setString(settingsNode(*opened), 9999, "only here");
    }
    const std::string backup = mDirectory.file("backup.db");
    writeSqliteBackup(storeWritten("source.db", 2), backup);
    const std::vector<Change> before = historyOf(store);
    try {
        // The call must throw; returning reaches the failure on the next line.
        restoreSqliteStore(store, backup);
        ADD_FAILURE() << "restored";
    } catch (const StoreError& refused) {
        EXPECT_THAT(refused.what(), HasSubstr("lacks attribute 9999 of node key"));
        EXPECT_THAT(refused.what(), HasSubstr("nothing was restored"));
    }
    EXPECT_EQ(historyOf(store).size(), before.size());
    const std::shared_ptr<StoreBackend> opened = openSqliteStore(store, StoreAccess::Reading).backend;
    // Unchanged history alone would not show unchanged values, so both attributes are read too,
    // including the one the backup could have restored.
    EXPECT_EQ(opened->getString(settingsNode(*opened), kText), "store.db1");
    EXPECT_EQ(opened->getString(settingsNode(*opened), 9999), "only here");
}

}  // namespace
}  // namespace platformtest
