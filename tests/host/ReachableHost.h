// cs2-host as another user runs it: the program and the shared libraries of its library folder, copied
// once per test process to a directory of its own that every user may enter (the build tree
// may lie in a home directory only its owner may enter), removed when the process ends.
// Made on first use; one test thread.
#pragma once

#include <filesystem>

namespace cs2hosttest {

// The copy of cs2-host, in bin/ beside that library folder.
const std::filesystem::path& reachableHost();

}  // namespace cs2hosttest
