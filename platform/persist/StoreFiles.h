// The files of a settings store kept in SQLite (the store, its write-ahead log and the log's
// index), known by device and inode as a program found them, and what became of them since.
// Every program that keeps a store open looks before each transaction it begins, so that it
// never writes into a file without a name nor through an index others no longer use. One user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "KezExport.h"
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

// The files SQLite keeps beside a store, by what it adds to the store's name.
inline constexpr const char* kJournalSuffix = "-journal";
inline constexpr const char* kLogSuffix = "-wal";
inline constexpr const char* kIndexSuffix = "-shm";

// A file known by its device and inode, and the names it had when it was looked at.
struct KEZ_EXPORT FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;

    // The file at path now; nothing where there is none.
    static std::optional<FileIdentity> of(const std::string& path);
    bool sameFileAs(const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
    // Whether path leads to this file now.
    bool isAt(const std::string& path) const;
};

// The store's files are no longer those a program opened, and using them as they are now is
// not safe; what() says what became of them.
class KEZ_EXPORT StoreFilesChanged : public StoreError {
public:
    using StoreError::StoreError;
};

class KEZ_EXPORT StoreFiles {
public:
    // What became of the files since they were noted.
    enum class Change {
        None,
        StoreRemoved,   // no file at the store's path
        StoreReplaced,  // another file at the store's path
        SecondName,     // the store got another name (a hard link)
        LogRemoved,     // the log or its index removed, nothing in its place
        LogReplaced,    // another log or index in place of the one noted, or one where none was
    };

    // The files at path now: the store, and the log and index beside the file it leads to.
    explicit StoreFiles(const std::string& path);
    ~StoreFiles();
    StoreFiles(StoreFiles&& other) noexcept;
    StoreFiles& operator=(StoreFiles&& other) noexcept;
    StoreFiles(const StoreFiles&) = delete;
    StoreFiles& operator=(const StoreFiles&) = delete;

    // Looks at the files themselves only where they may have changed: after an event of their
    // folder or of the store's file (inotify), once a second for what no event shows, and always
    // once a change was found, or where no events can be had.
    Change look();
    // What change means for the store at the path, as messages say it.
    std::string described(Change change) const;
    // Whether the log at the path is still the one noted (only its index is another, say).
    bool logAtItsPlace() const;
    const std::string& path() const noexcept { return mPath; }

private:
    // The events of the folder's names and of the store's own file, and how many were seen.
    struct Watched {
        int descriptor = -1;
        std::uint64_t serial = 0;
        std::uint64_t seen = 0;
    };
    // A file SQLite keeps beside the store, where it was when noted.
    struct Beside {
        std::string path;
        std::optional<FileIdentity> identity;
    };
    static Beside beside(const std::string& real, const char* suffix);
    static Change lookBeside(const Beside& file);
    Change lookAtFiles() const;
    bool mayHaveChanged();
    static Watched watched(const std::string& path, std::uint32_t mask);
    static void unwatch(Watched& watch) noexcept;
    // Whether the watch had events since it was last asked; true where it has none to tell.
    static bool hadEvents(Watched& watch);

    std::string mPath;
    std::optional<FileIdentity> mStore;
    Beside mLog;
    Beside mIndex;
    Watched mFolder;
    Watched mFile;
    std::chrono::steady_clock::time_point mLookedAt;
    Change mFound = Change::None;
};

}  // namespace kez::ctlrsvc::persistlib
