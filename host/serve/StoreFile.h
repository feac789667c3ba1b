// The store file serve opened, its write-ahead log and the log's index, known by device and
// inode, and whether the store's path still leads to them: a file removed, another put in its
// place, or the store given a second name while the page is served would take writes that no
// one reads again, or that overwrite another program's. Immutable once made; thread-safe.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "host/FileIdentity.h"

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

    // This store, with the log and index that lie beside it now noted where there were none
    // when it was made (a writer made them since); StoreReplaced as require raises it.
    StoreFile withLogNoted() const;

private:
    // A file beside the store that SQLite keeps open while serve has the store open (links
    // resolved, as SQLite finds it), where it was there when serve began.
    struct Beside {
        std::string path;
        std::optional<FileIdentity> identity;
        bool stillThere() const { return !identity || identity->isAt(path); }
    };
    Beside beside(const std::string& suffix) const;

    const std::string mPath;
    FileIdentity mStore;
    Beside mLog;
    Beside mIndex;
};

}  // namespace cs2host::serve
