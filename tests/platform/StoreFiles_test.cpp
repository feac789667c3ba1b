// What the store's look at its files tells, right after each way another program may remove,
// replace or link them: the look rests on the folder's events between its looks at the files,
// so a change made a moment after a look must show at the next one.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreFiles.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreFiles;
using Change = StoreFiles::Change;

struct FilesCase {
    const char* name;
    std::function<void(const std::string& store, const std::string& other)> change;
    Change expected;
};

void copied(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to + ".copy");
    std::filesystem::rename(to + ".copy", to);
}

class StoreFilesLook : public ::testing::TestWithParam<FilesCase> {};

TEST_P(StoreFilesLook, SeesAChangeMadeRightAfterItsLastLook) {
    const cs2test::ScratchDirectory scratch;
    const std::string store = scratch.file("settings.db");
    const std::string other = scratch.file("other.db");
    openSqliteStore(store);
    openSqliteStore(other);
    StoreFiles files(store);
    ASSERT_EQ(files.look(), Change::None);
    GetParam().change(store, other);
    EXPECT_EQ(files.look(), GetParam().expected);
    // Told again until the files are noted anew, as a user that failed to open anew needs it.
    EXPECT_EQ(files.look(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreFilesLook,
    ::testing::Values(
        FilesCase{"Nothing", [](const std::string& store, const std::string&) { std::ofstream(store + ".note") << 1; },
                  Change::None},
        FilesCase{"StoreRemoved", [](const std::string& store, const std::string&) { std::filesystem::remove(store); },
                  Change::StoreRemoved},
        FilesCase{"StoreReplaced",
                  [](const std::string& store, const std::string& other) { std::filesystem::rename(other, store); },
                  Change::StoreReplaced},
        FilesCase{"StoreCopiedOver", [](const std::string& store, const std::string&) { copied(store, store); },
                  Change::StoreReplaced},
        FilesCase{"SecondName",
                  [](const std::string& store, const std::string& other) {
                      std::filesystem::remove(other);
                      std::filesystem::create_hard_link(store, other);
                  },
                  Change::SecondName},
        FilesCase{"LogRemoved",
                  [](const std::string& store, const std::string&) { std::filesystem::remove(store + "-wal"); },
                  Change::LogRemoved},
        FilesCase{"IndexRemoved",
                  [](const std::string& store, const std::string&) { std::filesystem::remove(store + "-shm"); },
                  Change::LogRemoved},
        FilesCase{"LogCopiedBack",
                  [](const std::string& store, const std::string&) { copied(store + "-wal", store + "-wal"); },
                  Change::LogReplaced},
        FilesCase{"IndexRemovedAndAnotherPut",
                  [](const std::string& store, const std::string& other) {
                      std::filesystem::remove(store + "-shm");
                      std::filesystem::rename(other + "-shm", store + "-shm");
                  },
                  Change::LogReplaced}),
    [](const ::testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platformtest
