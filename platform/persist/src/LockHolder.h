// Who holds a lock of a store that a connection waits for: another process's fcntl lock on
// the bytes SQLite locks in the file and in the log's index, found with F_GETLK through
// descriptors kept open (persist/src/KeptFiles.h). Stateless; any thread.
#pragma once

#include <sqlite3.h>

#include <string>

namespace kez::ctlrsvc::persistlib {

// "process 4711 (cs2-host) of user alice (uid 1000), which holds the log's write lock": the
// first other process found holding one of the locks that keep a connection to the main
// database of connection waiting; "" where none is found.
std::string findLockHolder(sqlite3* connection);

}  // namespace kez::ctlrsvc::persistlib
