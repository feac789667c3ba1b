// A writer keeps the store with a write-ahead log or does not write it: where SQLite cannot put
// the journal mode to the log (here, through a VFS without shared memory for the log's index),
// the writer is refused as it opens, and a store it would change over is left byte for byte.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreError;
using ::testing::HasSubstr;

constexpr const char* kNoLog = "cannot keep a write-ahead log (journal mode stays delete)";
// SQLite's VFS that takes no locks and maps no shared memory.
constexpr const char* kWithoutSharedMemory = "unix-none";

// While it lives, the VFS named is the process's default, through which the store opens.
class DefaultVfs {
public:
    explicit DefaultVfs(const char* name) : mBefore(sqlite3_vfs_find(nullptr)) {
        sqlite3_vfs* vfs = sqlite3_vfs_find(name);
        if (vfs == nullptr || sqlite3_vfs_register(vfs, 1) != SQLITE_OK) ADD_FAILURE() << "no VFS " << name;
    }
    ~DefaultVfs() { sqlite3_vfs_register(mBefore, 1); }
    DefaultVfs(const DefaultVfs&) = delete;
    DefaultVfs& operator=(const DefaultVfs&) = delete;

private:
    sqlite3_vfs* mBefore;
};

std::string bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void run(const std::string& path, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
    sqlite3_close(database);
}

struct Found {
    const char* name;
    std::function<void(const std::string& path)> make;  // what lies at the path; nothing for none
};

void PrintTo(const Found& found, std::ostream* out) { *out << found.name; }

const Found kFound[] = {
    {"NoStoreYet", [](const std::string&) {}},
    {"StoreKeptWithARollbackJournal",
     [](const std::string& path) {
         openSqliteStore(path, StoreAccess::Writing);
         run(path, "PRAGMA journal_mode = DELETE");
     }},
    {"StoreOfSchemaVersion2",
     [](const std::string& path) { std::filesystem::copy_file("fuzz/corpus/store_file/store-of-version-2", path); }},
};

class StoreJournalMode : public ::testing::TestWithParam<Found> {};

TEST_P(StoreJournalMode, AWriterThatCannotKeepTheLogIsRefused) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    GetParam().make(path);
    const bool existed = std::filesystem::exists(path);
    const std::string before = bytesOf(path);
    {
        const DefaultVfs withoutSharedMemory(kWithoutSharedMemory);
        try {
            openSqliteStore(path, StoreAccess::Writing);
            ADD_FAILURE() << "opened for writing without a log";
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr(kNoLog));
        }
    }
    if (existed) {
        EXPECT_EQ(bytesOf(path), before) << "left byte for byte as it was";
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(Found, StoreJournalMode, ::testing::ValuesIn(kFound),
                         [](const ::testing::TestParamInfo<Found>& info) { return info.param.name; });

}  // namespace
}  // namespace platformtest
