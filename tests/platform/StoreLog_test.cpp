// The SQLite store's write-ahead log: it stays beside the store between writes and when the
// store closes, short writes keep it short (it is folded into the file and begun anew), and
// a long text's write leaves none of it in the log, so that the next program to open the
// store reads no more of the log than short writes leave.
#include <gmock/gmock.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreError;
using ::testing::HasSubstr;

constexpr std::int32_t kTextId = 446;
constexpr std::int32_t kOtherTextId = 447;
constexpr int kShortWrites = 600;
// What short writes may leave in the log: a few hundred pages of 4 KiB at most, where each
// of them left unfolded would leave two (the attribute's and its history's).
constexpr std::uintmax_t kMostLogAfterShortWrites = 512 * 4096;
constexpr std::size_t kLongText = 1024 * 1024;

NodeKey settingsNodeOf(StoreBackend& store) { return store.child(store.child(store.rootKey(), 171), 134); }

class StoreLog : public ::testing::Test {
protected:
    std::uintmax_t logSize() const { return std::filesystem::file_size(mPath + "-wal"); }

    const cs2test::ScratchDirectory mDirectory;
    const std::string mPath = mDirectory.file("settings.db");
};

TEST_F(StoreLog, StaysBesideTheStoreAndShortThroughShortWrites) {
    {
        const auto store = openSqliteStore(mPath).backend;
        const NodeKey node = settingsNodeOf(*store);
        for (int write = 0; write < kShortWrites; ++write) store->setString(node, kTextId, std::to_string(write));
    }
    EXPECT_TRUE(std::filesystem::exists(mPath + "-shm"));
    EXPECT_LE(logSize(), kMostLogAfterShortWrites);
    const auto reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    EXPECT_EQ(reader->getString(settingsNodeOf(*reader), kTextId), std::to_string(kShortWrites - 1));
}

TEST_F(StoreLog, KeepsNoneOfALongTextOnceItsWriteReturns) {
    const auto store = openSqliteStore(mPath).backend;
    const NodeKey node = settingsNodeOf(*store);
    const std::string text(kLongText, 'l');
    store->setString(node, kTextId, text);
    EXPECT_EQ(logSize(), 0u);
    const auto reader = openSqliteStore(mPath, StoreAccess::Reading).backend;
    EXPECT_EQ(reader->getString(settingsNodeOf(*reader), kTextId), text);
    store->setString(node, kOtherTextId, "short");
    EXPECT_GT(logSize(), 0u) << "a short write goes to the log again";
    EXPECT_EQ(reader->getString(settingsNodeOf(*reader), kOtherTextId), "short");
}

// Other hands take the log from under a writer that keeps it open: SQLite would go on
// writing into the file it has open, which no other program reads, so the write is refused.
struct LogTaken {
    const char* name;
    void (*take)(const std::string& log);
};

void PrintTo(const LogTaken& row, std::ostream* out) { *out << row.name; }

const LogTaken kLogsTaken[] = {
    {"Removed", [](const std::string& log) { std::filesystem::remove(log); }},
    {"ReplacedByACopy",
     [](const std::string& log) {
         std::filesystem::copy_file(log, log + ".copy");
         std::filesystem::rename(log + ".copy", log);
     }},
};

class StoreLogTaken : public ::testing::TestWithParam<LogTaken> {};

TEST_P(StoreLogTaken, RefusesTheNextWrite) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    const auto store = openSqliteStore(path).backend;
    const NodeKey node = settingsNodeOf(*store);
    store->setString(node, kTextId, "before");
    GetParam().take(path + "-wal");
    try {
        store->setString(node, kTextId, "after");
        ADD_FAILURE() << "a write into a log no other program reads was taken";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("write-ahead log was removed or replaced"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, StoreLogTaken, ::testing::ValuesIn(kLogsTaken),
                         [](const ::testing::TestParamInfo<LogTaken>& info) { return info.param.name; });

}  // namespace
}  // namespace platformtest
