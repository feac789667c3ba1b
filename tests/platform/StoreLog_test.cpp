// The SQLite store's write-ahead log: it stays beside the store between writes and when the
// store closes, short writes keep it short (it is folded into the file and begun anew), and
// a long text's write leaves none of it in the log, so that the next program to open the
// store reads no more of the log than short writes leave.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "persist/PersistControl.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;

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

}  // namespace
}  // namespace platformtest
