#include "persist/StoreFiles.h"

#include <sys/stat.h>

#include <filesystem>

#include "persist/src/SqliteFileCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr const char* kLogSuffix = "-wal";
constexpr const char* kIndexSuffix = "-shm";

// What each change is, as messages say it after the store's name.
constexpr const char* kDescribed[] = {
    "is as it was opened",
    "was removed while this program had it open",
    "was replaced by another file while this program had it open",
    "was given a second name (a hard link) while this program had it open",
    "lost its write-ahead log or the log's index while this program had it open",
    "has another write-ahead log or index than the one this program opened it with",
};

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_nlink};
}

bool FileIdentity::isAt(const std::string& path) const {
    const auto now = of(path);
    return now && sameFileAs(*now);
}

StoreFiles::Beside StoreFiles::beside(const std::string& real, const char* suffix) {
    Beside file{real + suffix, std::nullopt};
    file.identity = FileIdentity::of(file.path);
    return file;
}

StoreFiles::StoreFiles(const std::string& path) : mPath(path), mStore(FileIdentity::of(path)) {
    // SQLite keeps the log and index beside the file a link leads to.
    std::error_code unresolved;
    const std::string real = std::filesystem::canonical(path, unresolved).string();
    const std::string& base = unresolved ? path : real;
    mLog = beside(base, kLogSuffix);
    mIndex = beside(base, kIndexSuffix);
}

StoreFiles::Change StoreFiles::lookBeside(const Beside& file) {
    const auto now = FileIdentity::of(file.path);
    if (!file.identity) return now ? Change::LogReplaced : Change::None;
    if (!now) return Change::LogRemoved;
    return now->sameFileAs(*file.identity) ? Change::None : Change::LogReplaced;
}

StoreFiles::Change StoreFiles::look() const {
    const auto now = FileIdentity::of(mPath);
    if (!now) return Change::StoreRemoved;
    if (!mStore || !now->sameFileAs(*mStore)) return Change::StoreReplaced;
    if (now->links > 1 && mStore->links <= 1) return Change::SecondName;
    // Another log or index in place of one noted is graver than one removed: another program
    // may have written through it.
    const Change log = lookBeside(mLog);
    const Change index = lookBeside(mIndex);
    if (log == Change::LogReplaced || index == Change::LogReplaced) return Change::LogReplaced;
    return log == Change::None ? index : log;
}

std::string StoreFiles::described(Change change) const {
    return storeNamed(mPath) + ' ' + kDescribed[static_cast<int>(change)];
}

}  // namespace kez::ctlrsvc::persistlib
