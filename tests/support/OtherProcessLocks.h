// What another process finds of this one's locks on a file: a child forked to look with
// F_GETLK, since a process never sees its own locks that way. Stateless; any thread that may
// fork.
#pragma once

#include <string>

namespace cs2test {

// Whether another process finds a lock on some byte of the file at path.
bool lockedForOthers(const std::string& path);

}  // namespace cs2test
