// The store a command works on, opened as the command needs it: for writing when it
// changes settings, else for reading, which never writes the file. A store that does not
// exist yet reads as the factory settings, from memory. Built once, on the host's one thread.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "persist/StoreBackend.h"

namespace cs2host {

// Opens the store at path; says on err when it was made, when there is none to read, and
// (verbose) which file is used. Raises the store's StoreError for a file it refuses.
std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> openStore(const std::string& path, bool writing, bool verbose,
                                                                  std::ostream& err);

// HostError (Failure) where there is no store at path yet (no file, or an empty one): the
// commands that work on what a store recorded have nothing to work on then, and make none.
void requireStore(const std::string& path);

}  // namespace cs2host
