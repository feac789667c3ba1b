#include "host/serve/StoreFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/ExitCode.h"
#include "host/Failures.h"

namespace cs2host::serve {

StoreReplaced::StoreReplaced()
    : std::runtime_error(
          "the store was removed or replaced after cs2-host serve opened it: restart serve to serve the store "
          "at its path now (nothing was written)") {}

StoreFile::StoreFile(std::string path) : mPath(std::move(path)) {
    struct stat status {};
    if (::stat(mPath.c_str(), &status) != 0)
        throw HostError(Failure, "cannot examine the store " + quoted(mPath) + " (" + std::strerror(errno) + ")");
    mDevice = status.st_dev;
    mInode = status.st_ino;
}

void StoreFile::require() const {
    struct stat status {};
    if (::stat(mPath.c_str(), &status) != 0 || status.st_dev != mDevice || status.st_ino != mInode)
        throw StoreReplaced();
}

}  // namespace cs2host::serve
