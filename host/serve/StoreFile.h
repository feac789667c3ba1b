// The store file serve opened, its write-ahead log and the log's index, known by device and
// inode, and whether the store's path still leads to them: a file removed, another put in its
// place, or the store given a second name while the page is served would take writes that no
// one reads again, or that overwrite another program's. Immutable once made; thread-safe.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>

namespace cs2host::serve {

// The store's path no longer leads to the files serve opened; what() says to restart serve.
class StoreReplaced : public std::runtime_error {
public:
    StoreReplaced();
};

class StoreFile {
public:
    // The file at path now, and the log and index beside it; HostError (Failure) when there
    // is no file.
    explicit StoreFile(std::string path);

    // Raises StoreReplaced when path no longer leads to the file, or the file has another name
    // too, or the log or index beside it is no longer the one there was when serve began
    // (removed, or another in its place).
    void require() const;

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        nlink_t links = 0;
        bool sameFile(const Identity& other) const { return device == other.device && inode == other.inode; }
    };
    // The identity of the file at path; false where there is none.
    static bool identify(const std::string& path, Identity& identity);

    // A file beside the store that SQLite keeps open while serve has the store open (links
    // resolved, as SQLite finds it), and whether it was there when serve began.
    struct Beside {
        std::string path;
        Identity identity;
        bool present = false;
        bool stillThere() const;
    };
    Beside beside(const std::string& suffix) const;

    const std::string mPath;
    Identity mStore;
    Beside mLog;
    Beside mIndex;
};

}  // namespace cs2host::serve
