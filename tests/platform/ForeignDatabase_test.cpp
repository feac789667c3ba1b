// Another program's SQLite database, held under that program's write lock (kept with a
// rollback journal or a log, its locks held until it closes or not), is refused as such when
// opened for reading or for writing, without waiting for the lock; the other program's
// transaction goes on untouched and nothing is left beside its files.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreError;
using ::testing::HasSubstr;

constexpr const char* kFileName = "jobs.db";
constexpr const char* kForeign = "is not a settings store: it is an SQLite database of another program";

// The other program: its database, and its connection holding whatever lock it took.
class OtherProgram {
public:
    OtherProgram(const std::string& path, const char* journalMode) {
        if (sqlite3_open(path.c_str(), &mDatabase) != SQLITE_OK) ADD_FAILURE() << "cannot make " << kFileName;
        run(journalMode);
        run("CREATE TABLE jobs (name TEXT); INSERT INTO jobs VALUES ('first')");
    }
    ~OtherProgram() { sqlite3_close(mDatabase); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void run(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(mDatabase, sql, nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "failed");
        sqlite3_free(error);
    }

    int jobs() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(mDatabase, "SELECT count(*) FROM jobs", -1, &statement, nullptr);
        const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }

private:
    sqlite3* mDatabase = nullptr;
};

struct HeldDatabase {
    const char* name;
    const char* journalMode;  // what the other program keeps its database with
    const char* lock;         // what the other program runs and leaves uncommitted
    int jobsOnCommit;
    StoreAccess access;
};

void PrintTo(const HeldDatabase& row, std::ostream* out) { *out << row.name; }

constexpr const char* kRollbackJournal = "PRAGMA journal_mode = DELETE";
constexpr const char* kLog = "PRAGMA journal_mode = WAL";
constexpr const char* kExclusive = "BEGIN EXCLUSIVE";
constexpr const char* kUncommittedWrite = "BEGIN IMMEDIATE; INSERT INTO jobs VALUES ('second')";
// Its locks kept until it closes, and its log's index in its own memory.
constexpr const char* kHeldUntilClosed =
    "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO jobs VALUES ('second')";

const HeldDatabase kHeldDatabases[] = {
    {"ExclusiveForReading", kRollbackJournal, kExclusive, 1, StoreAccess::Reading},
    {"ExclusiveForWriting", kRollbackJournal, kExclusive, 1, StoreAccess::Writing},
    {"UncommittedWriteForReading", kRollbackJournal, kUncommittedWrite, 2, StoreAccess::Reading},
    {"UncommittedWriteForWriting", kRollbackJournal, kUncommittedWrite, 2, StoreAccess::Writing},
    {"HeldUntilClosedForReading", kRollbackJournal, kHeldUntilClosed, 2, StoreAccess::Reading},
    {"HeldUntilClosedForWriting", kRollbackJournal, kHeldUntilClosed, 2, StoreAccess::Writing},
    {"LoggedUncommittedWriteForReading", kLog, kUncommittedWrite, 2, StoreAccess::Reading},
    {"LoggedUncommittedWriteForWriting", kLog, kUncommittedWrite, 2, StoreAccess::Writing},
    {"LoggedHeldUntilClosedForReading", kLog, kHeldUntilClosed, 2, StoreAccess::Reading},
    {"LoggedHeldUntilClosedForWriting", kLog, kHeldUntilClosed, 2, StoreAccess::Writing},
};

// How long a program waits for another's lock before the store counts as locked: a refusal
// that comes at once comes well before.
constexpr std::chrono::seconds kLockWait{10};

class ForeignDatabase : public ::testing::TestWithParam<HeldDatabase> {};

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(ForeignDatabase, IsRefusedAtOnceWhileItsProgramHoldsItsWriteLock) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file(kFileName);
    OtherProgram other(path, GetParam().journalMode);
    other.run(GetParam().lock);
    const std::vector<std::string> held = filesIn(directory.path());
    const auto start = std::chrono::steady_clock::now();
    try {
        openSqliteStore(path, GetParam().access);
        ADD_FAILURE() << "opened another program's database";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr(kForeign));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLockWait / 2) << "refused without waiting for the lock";
    EXPECT_EQ(filesIn(directory.path()), held) << "nothing new beside the database";
    other.run("COMMIT");
    EXPECT_EQ(other.jobs(), GetParam().jobsOnCommit);
}

INSTANTIATE_TEST_SUITE_P(Held, ForeignDatabase, ::testing::ValuesIn(kHeldDatabases),
                         [](const ::testing::TestParamInfo<HeldDatabase>& info) { return info.param.name; });

}  // namespace
}  // namespace platformtest
