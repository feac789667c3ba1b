// The VFS one connection opens its store through: a copy of SQLite's default VFS (which finds
// its own state through pAppData, as unix and the tests' VFS do) under a name of its own,
// except that a sleep SQLite takes on its own to look at a lock again (while another program
// rebuilds or holds the log's index) is told to the connection's LockWatch, as its busy
// handler's waits are. Owned by one SqliteConnection, outliving its handle.
#pragma once

#include <sqlite3.h>

#include <string>

#include "persist/src/LockWatch.h"

namespace kez::ctlrsvc::persistlib {

class SqliteWaitingVfs {
public:
    explicit SqliteWaitingVfs(LockWatch& watch);
    ~SqliteWaitingVfs();
    SqliteWaitingVfs(const SqliteWaitingVfs&) = delete;
    SqliteWaitingVfs& operator=(const SqliteWaitingVfs&) = delete;

    // The name to open a connection with.
    const char* name() const noexcept { return mName.c_str(); }

private:
    // SQLite calls the VFS by its first member: the rest is found from it.
    struct Registered {
        sqlite3_vfs vfs;
        sqlite3_vfs* base;
        LockWatch* watch;
    };
    static int sleep(sqlite3_vfs* vfs, int microseconds);

    std::string mName;
    Registered mRegistered;
};

}  // namespace kez::ctlrsvc::persistlib
