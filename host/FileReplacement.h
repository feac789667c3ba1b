// A file replaced whole and durably: its new content written into a file of its own in the
// same folder (one without a name where the file system can make one), synced, renamed over
// the file, and the folder synced, so that the file holds the old content or the new one
// whole, also after a crash. Stateless; any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace cs2host {

// Writes the content into the new file's descriptor: 0, or the errno of the failure. It may
// also raise, which leaves the file as it was.
using FileContent = std::function<int(int descriptor)>;

// Who the new file belongs to, where the process may give it away.
struct FileOwner {
    uid_t user;
    gid_t group;
};

// What came of a replacement: failure is 0 once the new file is in place, else the errno of
// the step that failed (the file is as it was, nothing is left beside it); folderFailure the
// errno of syncing the folder afterwards, where that failed.
struct Replacement {
    int failure = 0;
    int folderFailure = 0;
};

// Replaces target itself (a symbolic link there is replaced, not followed) with what content
// writes, given mode and, where given, owner.
Replacement replaceWhole(const std::filesystem::path& target, const FileContent& content, mode_t mode,
                         const std::optional<FileOwner>& owner);

// Writes all of bytes to descriptor: 0, or the errno of the failure.
int writeAll(int descriptor, std::string_view bytes);

// Writes all of the file open at source to descriptor, from where source stands: 0, or the
// errno of the failure.
int copyAll(int source, int descriptor);

}  // namespace cs2host
