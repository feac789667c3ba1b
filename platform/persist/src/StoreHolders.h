// Which other process has a store kept with a write-ahead log open: every connection to such a
// store holds SQLite's shared lock on the file for as long as it is open. Told through the
// kept descriptors (persist/src/KeptFiles.h), so that looking drops no lock of this process.
// Stateless; any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kez::ctlrsvc::persistlib::storeholders {

// A process other than this one that has the store file at real open; none where no other has.
std::optional<pid_t> otherHolder(const std::string& real);

// Where the log or index beside the store file at real is missing while another process has
// the store open: waits, up to the store's busy timeout, for that to end (the log made anew, or
// the process gone, as when it was only making the store).
struct LostLog {
    bool waited = false;          // whether there was anything to wait for
    std::optional<pid_t> holder;  // the process that still had the store open then
};
LostLog awaitLostLog(const std::string& real);

// How messages name a process: "pid 4711 (colourserver)".
std::string describedProcess(pid_t pid);

}  // namespace kez::ctlrsvc::persistlib::storeholders
