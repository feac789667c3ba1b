/*
 * Notes the identity of the store and of the two files beside it, and later compares them with
 * what lies at the same paths. The constructor takes the first look, require raises StoreReplaced
 * on a difference, and withLogNoted gives a copy that also knows files made since.
 */
#include "host/serve/StoreFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/ExitCode.h"
#include "host/Failures.h"

namespace cs2host::serve {

namespace {

constexpr const char* kLogSuffix = "-wal";
constexpr const char* kIndexSuffix = "-shm";

}  // namespace

StoreReplaced::StoreReplaced()
    : std::runtime_error(
          "the store, its write-ahead log or the log's index was removed, replaced or given a second name after "
          "cs2-host serve opened it: restart serve to serve the store at its path now (nothing was written)") {}

// beside reads mPath, which must therefore stay declared ahead of mLog and mIndex.
StoreFile::StoreFile(std::string path)
    : mPath(std::move(path)), mLog(beside(kLogSuffix)), mIndex(beside(kIndexSuffix)) {
    const auto store = FileIdentity::of(mPath);
    if (!store)
        throw HostError(Failure, "cannot examine the store " + quoted(mPath) + " (" + std::strerror(errno) + ")");
    mStore = *store;
}

StoreFile::Beside StoreFile::beside(const std::string& suffix) const {
    Beside file;
    std::error_code unresolved;
    // For a link /a/s.db to /b/s.db this gives /b/s.db-wal. Where the path cannot be resolved,
    // identity stays empty and stillThere holds.
    file.path = std::filesystem::canonical(mPath, unresolved).string() + suffix;
    if (!unresolved) file.identity = FileIdentity::of(file.path);
    return file;
}

StoreFile StoreFile::withLogNoted() const {
    require();
    StoreFile noted = *this;
    // An identity noted before is kept: noting it anew would accept a replaced file.
    if (!noted.mLog.identity) noted.mLog = beside(kLogSuffix);
    if (!noted.mIndex.identity) noted.mIndex = beside(kIndexSuffix);
    return noted;
}

void StoreFile::require() const {
    const auto now = FileIdentity::of(mPath);
    // A second name has a log of its own, which a writer through it would keep apart from ours.
    if (!now || !now->sameFileAs(mStore) || now->links > 1) throw StoreReplaced();
    if (!mLog.stillThere() || !mIndex.stillThere()) throw StoreReplaced();
}

}  // namespace cs2host::serve
