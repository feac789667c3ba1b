#include "persist/src/SqlitePrivateCopy.h"

#include <filesystem>

#include "persist/StoreError.h"
#include "persist/StoreFiles.h"
#include "persist/src/KeptFiles.h"
#include "persist/src/ProcessDirectory.h"
#include "persist/src/SqliteFileCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectoryPrefix = "cs2-store";
constexpr const char* kCopiedName = "store.db";
constexpr const char* kCompanions[] = {"", kJournalSuffix, kLogSuffix};

}  // namespace

SqlitePrivateCopy::SqlitePrivateCopy(const std::string& real, const std::string& shownAs) {
    // A process killed before it takes the copy off the file system leaves the directory to
    // the next one that makes a copy.
    mDirectory = processdirectory::make(kDirectoryPrefix);
    if (mDirectory.empty())
        throw StoreError(storeNamed(shownAs) + " cannot be examined: no private directory to copy it to");
    std::error_code error;
    mFile = (fs::path(mDirectory) / kCopiedName).string();
    for (const char* suffix : kCompanions) {
        const std::string from = real + suffix;
        if (!fs::exists(from, error)) continue;
        // Through the file's kept descriptor: a copy's own would drop the locks of this
        // process's connections to the store when it closed.
        error = keptfiles::copy(from, mFile + suffix);
        if (!error) continue;
        const bool vanished = error == std::errc::no_such_file_or_directory;
        const std::string why = error.message();
        fs::remove_all(mDirectory, error);
        // A writer that was at work when the file was examined finished meanwhile.
        if (vanished) throw StoreChanged(storeNamed(shownAs) + " changed while it was examined");
        throw StoreError(storeNamed(shownAs) + " cannot be read (" + why + ")");
    }
}

void SqlitePrivateCopy::unlinkOpened() noexcept {
    std::error_code ignored;
    fs::remove_all(mDirectory, ignored);
}

SqlitePrivateCopy::~SqlitePrivateCopy() {
    std::error_code ignored;
    fs::remove_all(mDirectory, ignored);
}

}  // namespace kez::ctlrsvc::persistlib
