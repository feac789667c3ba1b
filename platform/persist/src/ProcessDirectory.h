// Directories in the temporary directory that belong to one process while it lives: named by
// its pid and start time, made 0700, and removed by the next process that makes one once their
// maker is gone, so that a process killed while it held one leaves nothing behind for longer
// than that. Free functions; thread-safe.
#pragma once

#include <string>

namespace kez::ctlrsvc::persistlib::processdirectory {

// Removes the directories named prefix-PID-START-XXXXXX in the temporary directory that are
// this user's and whose process is gone, then makes one for this process; its path, or empty
// (errno set) where none can be made.
std::string make(const std::string& prefix);

}  // namespace kez::ctlrsvc::persistlib::processdirectory
