#include "host/serve/StoreFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/ExitCode.h"
#include "host/Failures.h"

namespace cs2host::serve {

StoreReplaced::StoreReplaced()
    : std::runtime_error(
          "the store, its write-ahead log or the log's index was removed, replaced or given a second name after "
          "cs2-host serve opened it: restart serve to serve the store at its path now (nothing was written)") {}

StoreFile::StoreFile(std::string path) : mPath(std::move(path)), mLog(beside("-wal")), mIndex(beside("-shm")) {
    if (!identify(mPath, mStore))
        throw HostError(Failure, "cannot examine the store " + quoted(mPath) + " (" + std::strerror(errno) + ")");
}

bool StoreFile::identify(const std::string& path, Identity& identity) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    identity = Identity{status.st_dev, status.st_ino, status.st_nlink};
    return true;
}

StoreFile::Beside StoreFile::beside(const std::string& suffix) const {
    Beside file;
    std::error_code unresolved;
    file.path = std::filesystem::canonical(mPath, unresolved).string() + suffix;
    file.present = !unresolved && identify(file.path, file.identity);
    return file;
}

bool StoreFile::Beside::stillThere() const {
    Identity now;
    return !present || (identify(path, now) && now.sameFile(identity));
}

void StoreFile::require() const {
    Identity now;
    // A second name has a log of its own, which a writer through it would keep apart from ours.
    if (!identify(mPath, now) || !now.sameFile(mStore) || now.links > 1) throw StoreReplaced();
    if (!mLog.stillThere() || !mIndex.stillThere()) throw StoreReplaced();
}

}  // namespace cs2host::serve
