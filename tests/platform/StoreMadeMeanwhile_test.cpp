// A writer that finds an empty file looks at it again under its write lock: a store another
// program made between the first look and the lock is taken as it is and written into, not
// laid out a second time. The race is made certain by a VFS that refuses the writer's first
// write lock once and lets the other program make the store before the writer looks again.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <string>

#include "persist/PersistControl.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;

// The unix VFS, but for the locks of a main database, where one write lock can be made to
// wait for another program's work. The process's default VFS while it lives; one at a time,
// on one thread.
class MeanwhileVfs {
public:
    MeanwhileVfs() : mUnix(sqlite3_vfs_find("unix")), mBefore(sqlite3_vfs_find(nullptr)) {
        sInstance = this;
        mVfs = *mUnix;
        mVfs.zName = "meanwhile";
        mVfs.xOpen = &open;
        sqlite3_vfs_register(&mVfs, 1);
    }
    ~MeanwhileVfs() {
        sqlite3_vfs_register(mBefore, 1);
        sqlite3_vfs_unregister(&mVfs);
        sInstance = nullptr;
    }
    MeanwhileVfs(const MeanwhileVfs&) = delete;
    MeanwhileVfs& operator=(const MeanwhileVfs&) = delete;

    // The next write lock asked for fails as busy; before the lock is asked for again,
    // meanwhile runs, with no lock held by the one who asked.
    void beforeNextWriteLock(std::function<void()> meanwhile) {
        mMeanwhile = std::move(meanwhile);
        mState = State::Armed;
    }
    bool ran() const { return mState == State::Ran; }

private:
    enum class State { Idle, Armed, Refused, Ran };

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        MeanwhileVfs& self = *sInstance;
        const int opened = self.mUnix->xOpen(self.mUnix, name, file, flags, outFlags);
        if (opened != SQLITE_OK || (flags & SQLITE_OPEN_MAIN_DB) == 0) return opened;
        // The unix file keeps its own state; only its lock goes through lock() below.
        if (self.mLocking.xLock == nullptr) {
            self.mLocking = *file->pMethods;
            self.mUnixLock = file->pMethods->xLock;
            self.mLocking.xLock = &lock;
        }
        if (file->pMethods->xClose != self.mLocking.xClose) ADD_FAILURE() << "the unix VFS's files differ";
        file->pMethods = &self.mLocking;
        return opened;
    }

    static int lock(sqlite3_file* file, int level) {
        MeanwhileVfs& self = *sInstance;
        if (self.mState == State::Armed && level == SQLITE_LOCK_RESERVED) {
            self.mState = State::Refused;
            return SQLITE_BUSY;
        }
        if (self.mState == State::Refused && level == SQLITE_LOCK_SHARED) {
            self.mState = State::Ran;
            self.mMeanwhile();
        }
        return self.mUnixLock(file, level);
    }

    static inline MeanwhileVfs* sInstance = nullptr;
    sqlite3_vfs* const mUnix;
    sqlite3_vfs* const mBefore;
    sqlite3_vfs mVfs{};
    sqlite3_io_methods mLocking{};
    int (*mUnixLock)(sqlite3_file*, int) = nullptr;
    std::function<void()> mMeanwhile;
    State mState = State::Idle;
};

NodeKey settingsNodeOf(StoreBackend& store) { return store.child(store.child(store.rootKey(), 171), 134); }

TEST(StoreMadeMeanwhile, IsWrittenIntoByTheWriterThatFoundTheFileEmpty) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    std::ofstream(path).close();
    MeanwhileVfs vfs;
    bool otherMadeIt = false;
    vfs.beforeNextWriteLock([&] {
        auto other = openSqliteStore(path, StoreAccess::Writing);
        otherMadeIt = other.created;
        other.backend->setString(settingsNodeOf(*other.backend), 446, "the other program's");
    });
    const auto store = openSqliteStore(path, StoreAccess::Writing);
    ASSERT_TRUE(vfs.ran()) << "the other program made the store while the writer waited for its lock";
    EXPECT_TRUE(otherMadeIt);
    EXPECT_FALSE(store.created);
    StoreBackend& backend = *store.backend;
    const NodeKey node = settingsNodeOf(backend);
    EXPECT_EQ(backend.getString(node, 446), "the other program's");
    backend.setString(node, 447, "ours");
    const auto reader = openSqliteStore(path, StoreAccess::Reading);
    EXPECT_EQ(reader.backend->getString(settingsNodeOf(*reader.backend), 447), "ours");
}

}  // namespace
}  // namespace platformtest
