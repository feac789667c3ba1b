// A writer that waits for the store's write lock while another program makes the file its
// own (another application id or schema version, a table of its own) writes nothing into
// it: the write is refused once the lock is had, alone or in a transaction.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreError;
using kez::ctlrsvc::persistlib::StoreTransaction;
using ::testing::HasSubstr;

constexpr const char* kNotOurs = "is not a settings store";
constexpr const char* kOtherVersion = "has schema version 99";

struct Takeover {
    const char* name;
    const char* change;   // what the other program commits while the writer waits
    bool inTransaction;   // whether the writer writes in a transaction of its own
    const char* refusal;  // what the refusal says
};

void PrintTo(const Takeover& row, std::ostream* out) { *out << row.name; }

const Takeover kTakeovers[] = {
    {"ApplicationIdAlone", "PRAGMA application_id = 7", false, kNotOurs},
    {"ApplicationIdInTransaction", "PRAGMA application_id = 7", true, kNotOurs},
    {"SchemaVersionAlone", "PRAGMA user_version = 99", false, kOtherVersion},
    {"SchemaVersionInTransaction", "PRAGMA user_version = 99", true, kOtherVersion},
    {"TableOfItsOwnAlone", "CREATE TABLE jobs (name TEXT)", false, kNotOurs},
    {"TableOfItsOwnInTransaction", "CREATE TABLE jobs (name TEXT)", true, kNotOurs},
};

void run(sqlite3* database, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "failed");
    sqlite3_free(error);
}

std::string text446(sqlite3* database) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT text FROM attributes WHERE id = 446", -1, &statement, nullptr);
    std::string text = "(none)";
    if (sqlite3_step(statement) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
}

class StoreTakenOver : public ::testing::TestWithParam<Takeover> {};

TEST_P(StoreTakenOver, WhileAWriterWaitsForTheLockGetsNothingWritten) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    const std::shared_ptr<StoreBackend> store = openSqliteStore(path).backend;
    const auto node = store->child(store->child(store->rootKey(), 171), 134);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // As any program sharing a store does, it waits for the writer's moments of reading.
    sqlite3_busy_timeout(other, 10000);
    run(other, std::string("BEGIN IMMEDIATE; ") + GetParam().change);

    std::string refused;
    std::thread writer([&] {
        try {
            if (GetParam().inTransaction) {
                StoreTransaction transaction(store);
                store->setString(node, 446, "mine");
                transaction.commit();
            } else {
                store->setString(node, 446, "mine");
            }
        } catch (const StoreError& error) {
            refused = error.what();
        }
    });
    // Most often the writer is waiting for the lock by now; either way it must refuse.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run(other, "COMMIT");
    writer.join();

    EXPECT_THAT(refused, HasSubstr(GetParam().refusal));
    EXPECT_EQ(text446(other), "");
    sqlite3_close(other);
}

// The writer skips its look at the marks while nobody else has written since its last one;
// a transaction that only read between two writes, seeing another program's change, must
// not count as a look.
TEST(StoreTakenOverBetweenWrites, IsNoticedAfterATransactionThatOnlyRead) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    const std::shared_ptr<StoreBackend> store = openSqliteStore(path).backend;
    const auto node = store->child(store->child(store->rootKey(), 171), 134);
    store->setString(node, 446, "first");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    run(other, "PRAGMA user_version = 99");
    {
        StoreTransaction reading(store, StoreTransaction::Kind::Reading);
        EXPECT_EQ(store->getString(node, 446), "first");
        reading.commit();
    }
    try {
        store->setString(node, 446, "mine");
        ADD_FAILURE() << "a write into a store of another version went through";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr(kOtherVersion));
    }
    EXPECT_EQ(text446(other), "first");
    sqlite3_close(other);
}

INSTANTIATE_TEST_SUITE_P(Changes, StoreTakenOver, ::testing::ValuesIn(kTakeovers),
                         [](const ::testing::TestParamInfo<Takeover>& info) { return info.param.name; });

}  // namespace
}  // namespace platformtest
