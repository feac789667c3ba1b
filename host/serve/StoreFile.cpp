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
          "the store or its write-ahead log was removed or replaced after cs2-host serve opened "
          "it: restart serve to serve the store at its path now (nothing was written)") {}

StoreFile::StoreFile(std::string path) : mPath(std::move(path)) {
    if (!identify(mPath, mStore))
        throw HostError(Failure, "cannot examine the store " + quoted(mPath) + " (" + std::strerror(errno) + ")");
    std::error_code unresolved;
    mLogPath = std::filesystem::canonical(mPath, unresolved).string() + "-wal";
    mLogged = !unresolved && identify(mLogPath, mLog);
}

bool StoreFile::identify(const std::string& path, Identity& identity) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    identity = Identity{status.st_dev, status.st_ino};
    return true;
}

void StoreFile::require() const {
    Identity now;
    if (!identify(mPath, now) || now != mStore) throw StoreReplaced();
    if (mLogged && (!identify(mLogPath, now) || now != mLog)) throw StoreReplaced();
}

}  // namespace cs2host::serve
