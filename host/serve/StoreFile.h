// The store file serve opened and its write-ahead log, known by device and inode, and whether
// the store's path still leads to them: a store or log removed, or another put in its place,
// while the page is served would take writes into a file that no one reads again. Immutable
// once made; thread-safe.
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

    // Raises StoreReplaced when path no longer leads to the file, or the log beside it is no
    // longer the one there was when serve began (removed, or another in its place).
    void require() const;

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator!=(const Identity& other) const { return device != other.device || inode != other.inode; }
    };
    // The identity of the file at path; false where there is none.
    static bool identify(const std::string& path, Identity& identity);

    const std::string mPath;
    Identity mStore;
    // The log beside the file serve opened (links resolved, as SQLite finds it), and whether
    // there was one when serve began; SQLite keeps it while serve has the store open.
    std::string mLogPath;
    Identity mLog;
    bool mLogged = false;
};

}  // namespace cs2host::serve
