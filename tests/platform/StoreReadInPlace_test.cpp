// A store kept with a log whose log and index lie beside it no more (the file copied alone, its
// log folded in): a reader reads the file in place, making nothing beside it, holds a lock on
// it only while it reads, refuses a read during which the file was written, and follows a
// writer that makes the log.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/OtherProcessLocks.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreError;
using kez::ctlrsvc::persistlib::StoreTransaction;
using ::testing::HasSubstr;

// Longer than the log may grow before a write folds it into the file and cuts it back.
const std::string kLongText(3 << 20, 'x');

kez::ctlrsvc::persistlib::NodeKey node(StoreBackend& store) {
    return store.child(store.child(store.rootKey(), 171), 134);
}

using cs2test::lockedForOthers;

class StoreReadInPlace : public ::testing::Test {
protected:
    // A store holding text in 446, its log folded into the file and gone with its index, as
    // SQLite leaves a store its last connection closes.
    void SetUp() override {
        {
            const std::shared_ptr<StoreBackend> writer = openSqliteStore(mPath).backend;
            writer->setString(node(*writer), 446, "in the file");
        }
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(mPath.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, "SELECT count(*) FROM attributes", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(database);
        ASSERT_FALSE(besideTheStore()) << "SQLite left the log or index";
    }

    bool besideTheStore() const {
        return std::filesystem::exists(mPath + "-wal") || std::filesystem::exists(mPath + "-shm") ||
               std::filesystem::exists(mPath + "-journal");
    }

    const cs2test::ScratchDirectory mDirectory;
    const std::string mPath = mDirectory.file("settings.db");
};

TEST_F(StoreReadInPlace, ReadsTheFileLockedOnlyWhileItReadsAndMakesNothingBesideIt) {
    const std::shared_ptr<StoreBackend> reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    EXPECT_EQ(reader->getString(node(*reader), 446), "in the file");
    EXPECT_FALSE(lockedForOthers(mPath)) << "a writer that makes the log would wait for a reader between its reads";
    {
        StoreTransaction reading(reader, StoreTransaction::Kind::Reading);
        EXPECT_EQ(reader->getString(node(*reader), 446), "in the file");
        EXPECT_TRUE(lockedForOthers(mPath)) << "a writer could make the log and fold it in while this reads";
        reading.commit();
    }
    EXPECT_FALSE(lockedForOthers(mPath));
    EXPECT_FALSE(besideTheStore());
}

TEST_F(StoreReadInPlace, FollowsAWriterThatMakesTheLogAndFoldsItIntoTheFile) {
    const std::shared_ptr<StoreBackend> reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    ASSERT_EQ(reader->getString(node(*reader), 446), "in the file");
    const std::shared_ptr<StoreBackend> writer = openSqliteStore(mPath).backend;
    writer->setString(node(*writer), 446, kLongText);
    writer->setString(node(*writer), 446, "after the fold");
    EXPECT_EQ(reader->getString(node(*reader), 446), "after the fold");
}

TEST_F(StoreReadInPlace, RefusesAReadDuringWhichTheFileWasWritten) {
    const std::shared_ptr<StoreBackend> reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    StoreTransaction reading(reader, StoreTransaction::Kind::Reading);
    EXPECT_EQ(reader->getString(node(*reader), 446), "in the file");
    {
        const std::shared_ptr<StoreBackend> writer = openSqliteStore(mPath).backend;
        writer->setString(node(*writer), 446, kLongText);
    }
    try {
        reading.commit();
        FAIL() << "a read that may mix two states of the file was taken for one";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("was written while it was read"));
    }
    EXPECT_EQ(reader->getString(node(*reader), 446), kLongText) << "not read anew";
}

}  // namespace
}  // namespace platformtest
