// One SQLite connection to a settings store file, set up as every use of the store needs
// it (persist/src/SqliteSetUp.h): extended result codes, the wait for another program's
// lock (naming who holds it), foreign keys, defensive mode, a synced log on every commit.
// Owned by one SqliteBackend, which serialises every use of it under its own lock.
#pragma once

#include <sqlite3.h>

#include <string>

#include "persist/StoreError.h"
#include "persist/src/LockWatch.h"
#include "persist/src/SqliteWaitingVfs.h"

namespace kez::ctlrsvc::persistlib {

// The store stayed locked by another program for longer than the busy timeout; the message
// names the program where it can be found.
class StoreLocked : public StoreError {
public:
    using StoreError::StoreError;
};

// A read found a write of another process cut short, whose rollback needs a connection
// that may write.
class StoreNeedsRollback : public StoreError {
public:
    using StoreError::StoreError;
};

class SqliteConnection {
public:
    enum class Access {
        Reading,  // nothing is written: not the file, its log nor the log's index
        // Nothing is written, and no lock taken: the file alone, read as it is, for a store
        // kept with a log that lies beside no name of it and that no program has open
        // (persist/src/LocklessRead.h guards the reads).
        ReadingUnlocked,
        Writing,   // an existing file
        Creating,  // the file is made when it is absent
    };

    // Opens file as SQLite names files (plainFileName makes any path such a name); messages
    // name it shownAs (by default the file itself). Nothing is written to the file here;
    // for Creating, a missing file is made as makeStoreFile makes it, never beside another
    // user's journal, log or index (refuseOthersFiles).
    SqliteConnection(const std::string& file, Access access, std::string shownAs = {});
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const noexcept { return mHandle; }
    const std::string& path() const noexcept { return mPath; }

    // Runs fixed SQL that takes no parameters.
    void execute(const char* sql);
    // The first column of the first row that fixed SQL answers, as text ("" for no row).
    std::string queryValue(const char* sql);
    // As queryValue, also where SQLite gives up on another program's lock at once instead of
    // waiting (as it does when changing the journal mode): tries again until the busy
    // timeout has passed.
    std::string queryValueWaiting(const char* sql);

    // Runs attempt (an SQLite call that gives a result code) again while another program is
    // rebuilding the log's index, which a connection that only reads cannot do itself and
    // must wait out (up to the busy timeout); gives the last result code.
    template <class Attempt>
    int whileIndexIsRebuilt(Attempt attempt) {
        int code = attempt();
        for (int waits = 0; isIndexBeingRebuilt(code) && mWatch.waitOnce(waits); ++waits) code = attempt();
        return code;
    }

    // Raises StoreError for result code (StoreLocked for a lock held by another program,
    // StoreNeedsRollback for a write to roll back on a reading connection), saying what was
    // being done.
    [[noreturn]] void raise(int code, const char* doing) const;

private:
    static bool isIndexBeingRebuilt(int code) noexcept {
        return code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT;
    }

    // Where a failure to open or write names its cause: what keeps this process from
    // opening the file in place, with what its access needs.
    std::string causeOfFailure() const;

    std::string mPath;
    const bool mInPlace;  // file is the one shown, not a private copy of it
    const Access mAccess;
    LockWatch mWatch;
    SqliteWaitingVfs mVfs;
    sqlite3* mHandle = nullptr;
};

}  // namespace kez::ctlrsvc::persistlib
