// Who holds a lock of a store: another process's fcntl lock on the bytes SQLite locks in the
// file and in the log's index, found with F_GETLK through descriptors kept open
// (persist/src/KeptFiles.h), for a connection that waits, or for a writer that must know who
// has the store open. Stateless; any thread.
#pragma once

#include <sqlite3.h>

#include <sys/types.h>

#include <optional>
#include <string>

namespace kez::ctlrsvc::persistlib {

// "process 4711 (cs2-host) of user alice (uid 1000), which holds the log's write lock": the
// first other process found holding one of the locks that keep a connection to the main
// database of connection waiting; "" where none is found.
std::string findLockHolder(sqlite3* connection);

// "process 4711 (cs2-host) of user alice (uid 1000)".
std::string processNamed(pid_t pid);

// Another process that has the store file at real open, as the shared lock on the file shows
// that every connection to a store kept with a log holds while it is open; none where none has.
std::optional<pid_t> otherHolder(const std::string& real);

// Another process that has the log's index beside the store file at real open; none where
// none has.
std::optional<pid_t> indexHolder(const std::string& real);

// Another process that has the log's index beside the store file at real open while no other
// process has the file itself open: it keeps a store whose file was replaced, and the log and
// index beside the file now are that store's, not this file's. None otherwise.
std::optional<pid_t> holderOfAnotherFilesLog(const std::string& real);

// Where the log or index beside the store file at real is missing while another process has
// the store open: waits, up to the store's busy timeout, for that to end (the log made anew, or
// the process gone, as when it was only making the store).
struct LostLog {
    bool waited = false;          // whether there was anything to wait for
    std::optional<pid_t> holder;  // the process that still had the store open then
};
LostLog awaitLostLog(const std::string& real);

}  // namespace kez::ctlrsvc::persistlib
