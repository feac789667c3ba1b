// What the write-ahead log's index (the -shm file, mapped by SQLite) says of the log a
// connection uses: how far its frames go and how many of them are in the file. Read through
// SQLite's VFS face from the mapping the connection has; nothing is written. Any thread that
// may use the connection.
#pragma once

#include <sqlite3.h>

namespace kez::ctlrsvc::persistlib::walindex {

// Whether every frame of the connection's log is in the database file: false also where the
// connection has no index mapped, so that nothing is taken for folded unseen.
bool holdsNothingUnfolded(sqlite3* connection);

}  // namespace kez::ctlrsvc::persistlib::walindex
