#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace cs2host {

namespace {

namespace fs = std::filesystem;

// 0 once the folder's entry for a renamed file is durable, else the errno of the failure.
int syncFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int failure = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return failure;
}

// A file in folder with no name yet (nothing to leave behind if the process dies), or where
// the file system cannot do that, one with a temporary name; -1 when neither can be made.
int unnamedFile(const fs::path& folder, const fs::path& target, std::string& temporary) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    return ::mkostemp(temporary.data(), O_CLOEXEC);
}

// Gives the unnamed file a name of its own beside target, for the rename: a new name each
// try, so that no file already there is touched.
int nameOf(int descriptor, const fs::path& target, std::string& temporary) {
    if (!temporary.empty()) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        temporary = (target.parent_path() / ("." + target.filename().string() + suffix)).string();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int failure = errno;
    temporary.clear();
    return failure;
}

}  // namespace

Replacement replaceWhole(const fs::path& given, const FileContent& content, mode_t mode,
                         const std::optional<FileOwner>& owner) {
    const fs::path target = given.has_parent_path() ? given : fs::path(".") / given;
    std::string temporary;
    const int descriptor = unnamedFile(target.parent_path(), target, temporary);
    if (descriptor < 0) return Replacement{errno, 0};
    int failure = 0;
    try {
        failure = content(descriptor);
    } catch (...) {
        ::close(descriptor);
        if (!temporary.empty()) ::unlink(temporary.c_str());
        throw;
    }
    if (failure == 0 && ::fchmod(descriptor, mode) != 0) failure = errno;
    // Only a privileged process may give a file away; for others the owner is theirs.
    if (failure == 0 && owner) (void)::fchown(descriptor, owner->user, owner->group);
    if (failure == 0 && ::fsync(descriptor) != 0) failure = errno;
    if (failure == 0) failure = nameOf(descriptor, target, temporary);
    if (::close(descriptor) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return Replacement{failure, 0};
    }
    return Replacement{0, syncFolder(target.parent_path())};
}

int writeAll(int descriptor, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int copyAll(int source, int descriptor) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        if (const int failure = writeAll(descriptor, std::string_view(buffer, static_cast<std::size_t>(got)));
            failure != 0)
            return failure;
    }
}

}  // namespace cs2host
