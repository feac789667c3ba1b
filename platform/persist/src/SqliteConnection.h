// One SQLite connection to a settings store file, set up as every use of the store needs
// it: extended result codes, a busy timeout, foreign keys, defensive mode and a sync of the
// file and its directory on every commit. Owned by one SqliteBackend, which serialises
// every use of it under its own lock.
#pragma once

#include <chrono>
#include <string>

#include "persist/StoreError.h"

struct sqlite3;

namespace kez::ctlrsvc::persistlib {

// The store stayed locked by another program for longer than the busy timeout.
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
        Reading,   // the file is never written
        Writing,   // an existing file
        Creating,  // the file is made when it is absent
    };

    // How long a statement waits for another process's lock before the store counts as locked.
    static constexpr int kBusyTimeoutMilliseconds = 10000;

    // Opens file as SQLite names files (plainFileName makes any path such a name); messages
    // name it shownAs (by default the file itself). Nothing is written to the file here.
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

    // Raises StoreError for result code (StoreLocked for a lock held by another program,
    // StoreNeedsRollback for a write to roll back on a reading connection), saying what was
    // being done.
    [[noreturn]] void raise(int code, const char* doing) const;

private:
    // SQLite's busy handler: waits a little for another program's lock, up to the timeout.
    static int waitForLock(void* connection, int attempts);

    std::string mPath;
    sqlite3* mHandle = nullptr;
    std::chrono::steady_clock::time_point mLockWaitDeadline;
};

}  // namespace kez::ctlrsvc::persistlib
