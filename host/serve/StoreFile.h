// The store file serve opened, known by its device and inode, and whether the store's path
// still leads to it: a store removed, or another put in its place, while the page is served
// would take writes into a file that no one reads again. Immutable once made; thread-safe.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>

namespace cs2host::serve {

// The store's path no longer leads to the file serve opened; what() says to restart serve.
class StoreReplaced : public std::runtime_error {
public:
    StoreReplaced();
};

class StoreFile {
public:
    // The file at path now; HostError (Failure) when there is none.
    explicit StoreFile(std::string path);

    // Raises StoreReplaced when path no longer leads to the file (removed, or another in its place).
    void require() const;

private:
    const std::string mPath;
    dev_t mDevice = 0;
    ino_t mInode = 0;
};

}  // namespace cs2host::serve
