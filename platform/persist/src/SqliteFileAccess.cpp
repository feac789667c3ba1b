#include "persist/src/SqliteFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "persist/src/AccountNames.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// Read and write for the owner and the group; the umask may take more away.
constexpr mode_t kStoreMode = 0660;
// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// The files of a store: the file itself, then those SQLite keeps beside it.
struct StoreFilePart {
    const char* suffix;
    const char* named;  // as messages name it
};
constexpr StoreFilePart kParts[] = {{"", "the store"}, {"-wal", "its log"}, {"-shm", "its log's index"}};

constexpr const char* kReadOnlyMount = "the file system is mounted read-only";

// The permissions access asks for, as messages name them.
struct Permission {
    int mode;
    const char* named;
};
constexpr Permission kPermissions[] = {{R_OK, "read"}, {W_OK, "write"}, {X_OK, "search"}};

// What the permission wanted on path lacks: the mount, a permission of its owner's, or nothing.
std::string missing(const std::string& path, int wanted, const char* named) {
    if (::faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) == 0) return {};
    if (errno == EROFS) return kReadOnlyMount;
    if (errno != EACCES) return {};
    std::string lacking;
    for (const Permission& permission : kPermissions)
        if ((permission.mode & wanted) != 0 && ::faccessat(AT_FDCWD, path.c_str(), permission.mode, AT_EACCESS) != 0)
            lacking += (lacking.empty() ? "" : " and ") + std::string(permission.named);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return "this needs " + lacking + " permission on \"" + path + "\" (" + named + "), which belongs to " +
           userNamed(status.st_uid) + " and " + groupNamed(status.st_gid) + " with mode " + mode +
           "; this program runs as " + userNamed(::geteuid());
}

}  // namespace

void makeStoreFile(const std::string& path) {
    // Through links to the file not there yet; never opening a file that is there, since
    // closing it would drop this process's locks on it.
    std::filesystem::path file = path;
    std::error_code unknown;
    for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(file, unknown); ++links) {
        const std::filesystem::path target = std::filesystem::read_symlink(file, unknown);
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    const int made = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kStoreMode);
    if (made >= 0) ::close(made);
}

std::string whyNotOpened(const std::string& path, bool writing) {
    std::error_code unknown;
    // SQLite keeps its files beside the file a link leads to.
    const std::filesystem::path beside = std::filesystem::is_symlink(path, unknown)
                                             ? std::filesystem::canonical(path, unknown)
                                             : std::filesystem::path(path);
    const std::filesystem::path parent = beside.parent_path();
    const std::string directory = parent.empty() ? "." : parent.string();
    if (std::string cause = missing(directory, X_OK, "its directory"); !cause.empty()) return cause;
    bool makes = false;
    for (const StoreFilePart& part : kParts) {
        const std::string file = beside.string() + part.suffix;
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0) {
            makes = makes || errno == ENOENT;
            continue;
        }
        if (std::string cause = missing(file, writing ? R_OK | W_OK : R_OK, part.named); !cause.empty()) return cause;
    }
    return writing && makes ? missing(directory, W_OK | X_OK, "its directory") : std::string();
}

std::string failedReading(const std::string& path) {
    const std::string said = std::strerror(errno);
    const std::string cause = whyNotOpened(path, false);
    return "(" + said + ")" + (cause.empty() ? "" : ": " + cause);
}

}  // namespace kez::ctlrsvc::persistlib
