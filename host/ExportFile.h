// How export puts a document into a file: never over a settings store (any store, through
// a link too) or the store in use, over another file only if it is an export or with
// force, and through a file without a name, named and renamed into place once written, so
// that the file holds the old document or the new one whole, also after a crash. Used on
// the host's one thread.
#pragma once

#include <string>

namespace cs2host {

// Writes document to path (a symbolic link is followed: its target is replaced).
// HostError (Usage) for a file it may not replace, HostError (Failure) when writing fails;
// then path is as it was and nothing is left beside it.
void writeExportFile(const std::string& path, const std::string& document, const std::string& store, bool force);

}  // namespace cs2host
