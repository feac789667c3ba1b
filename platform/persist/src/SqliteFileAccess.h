// Who may open a store's files: a new store is made so that only its owner and its group
// may open it (and so its log, its index and a journal, which SQLite makes with the store's
// own mode), and what keeps this program from opening them as it needs is named.
// Stateless; any thread.
#pragma once

#include <string>

namespace kez::ctlrsvc::persistlib {

// Makes the file at path where there is none, empty, with read and write permission for its
// owner and group only, as far as the umask allows (0660 at most, never for others). An
// existing file is left as it is; one that cannot be made is left for SQLite to fail on.
void makeStoreFile(const std::string& path);

// What keeps this process from opening the store at path, its log or its index as writing
// (or reading) needs: "the file system is mounted read-only", or the permission missing,
// on which file and who owns it; "" where it finds none.
std::string whyNotOpened(const std::string& path, bool writing);

// How a message about a file of the store at path that could not be looked at ends: "(what
// errno says)", then whyNotOpened's cause for reading where it finds one. Call it at once,
// with errno as the failed call left it.
std::string failedReading(const std::string& path);

}  // namespace kez::ctlrsvc::persistlib
