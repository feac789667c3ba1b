#include "persist/StoreFiles.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "persist/src/FileEvents.h"
#include "persist/src/SqliteFileCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// What a name in the folder, or the store's own file, may show of a file removed, replaced or
// linked: never a write of the log or the file.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kStoreEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// How long a look rests on the events alone: a folder above the store's renamed shows none.
constexpr auto kLookAtLeastEvery = std::chrono::seconds(1);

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

StoreFiles::Watched StoreFiles::watched(const std::string& path, std::uint32_t mask) {
    const fileevents::Watch watch = fileevents::watch(path, mask);
    Watched file{watch.descriptor, watch.serial, 0};
    file.seen = fileevents::eventsOf(watch).value_or(0);
    return file;
}

void StoreFiles::unwatch(Watched& watch) noexcept {
    fileevents::unwatch({watch.descriptor, watch.serial});
    watch = Watched{};
}

bool StoreFiles::hadEvents(Watched& watch) {
    const auto events = fileevents::eventsOf({watch.descriptor, watch.serial});
    if (!events) return true;
    const bool had = *events != watch.seen;
    watch.seen = *events;
    return had;
}

StoreFiles::StoreFiles(const std::string& path) : mPath(path) {
    // Watched first, so that no change after the look goes unseen.
    std::error_code unresolved;
    const std::filesystem::path real = std::filesystem::canonical(path, unresolved);
    if (!unresolved) {
        mFolder = watched(real.parent_path().string(), kFolderEvents);
        mFile = watched(real.string(), kStoreEvents);
    }
    mStore = FileIdentity::of(path);
    // SQLite keeps the log and index beside the file a link leads to.
    const std::string base = unresolved ? path : real.string();
    mLog = beside(base, kLogSuffix);
    mIndex = beside(base, kIndexSuffix);
    mLookedAt = std::chrono::steady_clock::now();
}

StoreFiles::~StoreFiles() {
    unwatch(mFolder);
    unwatch(mFile);
}

StoreFiles::StoreFiles(StoreFiles&& other) noexcept
    : mPath(std::move(other.mPath)),
      mStore(other.mStore),
      mLog(std::move(other.mLog)),
      mIndex(std::move(other.mIndex)),
      mFolder(std::exchange(other.mFolder, Watched{})),
      mFile(std::exchange(other.mFile, Watched{})),
      mLookedAt(other.mLookedAt),
      mFound(other.mFound) {}

StoreFiles& StoreFiles::operator=(StoreFiles&& other) noexcept {
    if (this == &other) return *this;
    unwatch(mFolder);
    unwatch(mFile);
    mPath = std::move(other.mPath);
    mStore = other.mStore;
    mLog = std::move(other.mLog);
    mIndex = std::move(other.mIndex);
    mFolder = std::exchange(other.mFolder, Watched{});
    mFile = std::exchange(other.mFile, Watched{});
    mLookedAt = other.mLookedAt;
    mFound = other.mFound;
    return *this;
}

bool StoreFiles::mayHaveChanged() {
    if (mFound != Change::None) return true;
    // Any event at all: what it names is told by the look, not by the event. Both are asked,
    // so that neither keeps an event for the next look.
    const bool folder = hadEvents(mFolder);
    const bool file = hadEvents(mFile);
    const auto now = std::chrono::steady_clock::now();
    if (!folder && !file && now - mLookedAt < kLookAtLeastEvery) return false;
    mLookedAt = now;
    return true;
}

StoreFiles::Change StoreFiles::look() {
    if (!mayHaveChanged()) return Change::None;
    mFound = lookAtFiles();
    return mFound;
}

StoreFiles::Change StoreFiles::lookBeside(const Beside& file) {
    const auto now = FileIdentity::of(file.path);
    if (!file.identity) return now ? Change::LogReplaced : Change::None;
    if (!now) return Change::LogRemoved;
    return now->sameFileAs(*file.identity) ? Change::None : Change::LogReplaced;
}

StoreFiles::Change StoreFiles::lookAtFiles() const {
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

bool StoreFiles::logAtItsPlace() const { return mLog.identity && mLog.identity->isAt(mLog.path); }

std::string StoreFiles::described(Change change) const {
    return storeNamed(mPath) + ' ' + kDescribed[static_cast<int>(change)];
}

}  // namespace kez::ctlrsvc::persistlib
