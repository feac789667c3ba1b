// The store file serve opened, its write-ahead log and the log's index, known by device and
// inode, and whether the store's path still leads to them: a file removed, another put in its
// place, or the store given a second name while the page is served would take writes that no
// one reads again, or that overwrite another program's. Immutable once made; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "persist/StoreFiles.h"

namespace cs2host::serve {

// The store's path no longer leads to the files serve opened; what() says to restart serve.
// The store's own look before each transaction raises its base where that comes first.
class StoreReplaced : public kez::ctlrsvc::persistlib::StoreFilesChanged {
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
    // A file beside the store that SQLite keeps open while serve has the store open (links
    // resolved, as SQLite finds it), where it was there when serve began.
    using FileIdentity = kez::ctlrsvc::persistlib::FileIdentity;
    struct Beside {
        std::string path;
        std::optional<FileIdentity> identity;
        bool stillThere() const { return !identity || identity->isAt(path); }
    };
    Beside beside(const std::string& suffix) const;

    const std::string mPath;
    kez::ctlrsvc::persistlib::FileIdentity mStore;
    Beside mLog;
    Beside mIndex;
};

}  // namespace cs2host::serve
