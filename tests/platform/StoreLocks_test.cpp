// The locks a connection of this process holds on its store, as other programs see them, while
// the process opens the store again: a look at the files that closed a descriptor of its own
// would drop them all, and a writer would then take the log's index for unused and cut it back
// under the reading connection (which then dies of SIGBUS).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "persist/PersistControl.h"
#include "support/OtherProcessLocks.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreTransaction;

using cs2test::lockedForOthers;

TEST(StoreLocks, AStoreOpenedAgainKeepsTheLocksOfTheConnectionReadingIt) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    const auto node = [](StoreBackend& store) { return store.child(store.child(store.rootKey(), 171), 134); };
    {
        const std::shared_ptr<StoreBackend> writer = openSqliteStore(path).backend;
        writer->setString(node(*writer), 446, "kept");
    }
    for (const StoreAccess again : {StoreAccess::Reading, StoreAccess::Writing}) {
        const std::shared_ptr<StoreBackend> store = openSqliteStore(path, StoreAccess::Reading).backend;
        StoreTransaction reading(store, StoreTransaction::Kind::Reading);
        EXPECT_EQ(store->getString(node(*store), 446), "kept");
        ASSERT_TRUE(lockedForOthers(path));
        ASSERT_TRUE(lockedForOthers(path + "-shm"));
        const std::shared_ptr<StoreBackend> other = openSqliteStore(path, again).backend;
        EXPECT_TRUE(lockedForOthers(path)) << "the store's own locks were dropped";
        EXPECT_TRUE(lockedForOthers(path + "-shm")) << "the locks on the log's index were dropped";
        EXPECT_EQ(store->getString(node(*store), 446), "kept");
        reading.commit();
    }
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(StoreLocks, StoresLookedAtInTurnAndRemovedLeaveNoDescriptorsOpen) {
    const auto lookAtAStore = [] {
        const cs2test::ScratchDirectory directory;
        openSqliteStore(directory.file("settings.db"));
        openSqliteStore(directory.file("settings.db"), StoreAccess::Reading);
    };
    lookAtAStore();
    const std::size_t before = openDescriptors();
    for (int store = 0; store < 50; ++store) lookAtAStore();
    lookAtAStore();
    EXPECT_LE(openDescriptors(), before + 4) << "the files of removed stores are kept open";
}

}  // namespace
}  // namespace platformtest
