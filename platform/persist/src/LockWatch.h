// One connection's waits for another program's lock: it waits as every connection does
// (persist/src/SqliteSetUp.h), and once a wait has lasted a second it says through the
// store's notice who holds the lock, as a failure for want of it does. Owned by one
// SqliteConnection, used under its owner's lock.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "persist/src/SqliteSetUp.h"

namespace kez::ctlrsvc::persistlib {

class LockWatch {
public:
    // Messages name the store shownAs.
    explicit LockWatch(std::string shownAs);

    // The connection whose locks are looked at; none before this.
    void watch(sqlite3* connection) noexcept { mConnection = connection; }
    // SQLite's busy handler, given the LockWatch: waits as sqlitesetup::waitForLock does.
    static int busyHandler(void* watch, int attempts);
    // One wait as sqlitesetup::waitForLock makes it (attempts: the waits before it).
    int waitOnce(int attempts);
    // A sleep SQLite took on its own to look at a lock again.
    void slept();
    // Who holds the lock the connection waited for ("process ..., which holds ..."), or
    // held it when the wait was last looked at; "" where nobody was found.
    std::string holder() const;

private:
    void looked();

    std::string mShownAs;
    sqlite3* mConnection = nullptr;
    sqlitesetup::LockWait mLockWait;
    std::chrono::steady_clock::time_point mLast;
    std::chrono::steady_clock::time_point mNextLook;
    bool mTold = false;
    std::string mHolder;
};

}  // namespace kez::ctlrsvc::persistlib
