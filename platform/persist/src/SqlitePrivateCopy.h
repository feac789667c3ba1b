// A copy of a store file with the journal and log beside it, in a directory of this
// process's own (see ProcessDirectory.h), where SQLite may roll back or fold in whatever it
// finds without touching the original. Owned by the backend that reads it; removed with
// everything in it on destruction. One thread.
#pragma once

#include <string>

#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

// A file beside the store went away while it was copied: what the store is must be told anew.
class StoreChanged : public StoreError {
public:
    using StoreError::StoreError;
};

class SqlitePrivateCopy {
public:
    // Copies the file at real (links resolved) and its companions; StoreChanged when one of
    // them went away meanwhile, StoreError when they cannot be copied.
    SqlitePrivateCopy(const std::string& real, const std::string& shownAs);
    ~SqlitePrivateCopy();
    SqlitePrivateCopy(const SqlitePrivateCopy&) = delete;
    SqlitePrivateCopy& operator=(const SqlitePrivateCopy&) = delete;

    const std::string& file() const noexcept { return mFile; }

    // Takes the copy's files and directory off the file system once a connection has them
    // open and has rolled back or read what lay beside the copy: the connection goes on
    // reading them, and nothing is left behind should the process be killed.
    void unlinkOpened() noexcept;

private:
    std::string mDirectory;
    std::string mFile;
};

}  // namespace kez::ctlrsvc::persistlib
