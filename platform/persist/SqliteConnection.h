// One SQLite connection to a settings store file, set up as every use of the store needs
// it: extended result codes, a busy timeout, foreign keys and full synchronisation.
// Owned by one SqliteBackend, which serialises every use of it under its own lock.
#pragma once

#include <string>

#include "persist/StoreError.h"

struct sqlite3;

namespace kez::ctlrsvc::persistlib {

// The store stayed locked by another program for longer than the busy timeout.
class StoreLocked : public StoreError {
public:
    using StoreError::StoreError;
};

class SqliteConnection {
public:
    // How long a statement waits for another process's lock before the store counts as locked.
    static constexpr int kBusyTimeoutMilliseconds = 10000;

    // Opens path for reading and writing; the file is made only when create is true.
    // Nothing is written to the file here.
    SqliteConnection(std::string path, bool create);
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

    // Whether closing the connection may fold the write-ahead log into the file. Off from
    // opening until the file is known to be a store, so that the log of another program's
    // database is never folded into it.
    void setCheckpointOnClose(bool enabled);

    // Raises StoreError for result code (StoreLocked for a lock held by another program),
    // saying what was being done.
    [[noreturn]] void raise(int code, const char* doing) const;

private:
    std::string mPath;
    sqlite3* mHandle = nullptr;
};

}  // namespace kez::ctlrsvc::persistlib
