// What a disk has been given but not yet made durable, and what a power cut makes of it:
// per file the writes and truncations since its last sync (with the bytes they replaced),
// per directory the files made and deleted since it was last synced. Applying a cut
// rewrites the files as the disk could have left them. Owned by PowerCutVfs; one thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

class VolatileDisk {
public:
    // What a cut did with what was not yet durable.
    struct Figures {
        long writesKept = 0;
        long writesDropped = 0;
        long writesTorn = 0;  // some sectors reverted, the others kept
        long truncationsUndone = 0;
        long growthLost = 0;  // a file back at its size of the last sync
        long deletionsUndone = 0;
        long creationsUndone = 0;
        Figures& operator+=(const Figures& more);
    };

    // A write reaches the disk in pieces of this size, each whole or not at all.
    static constexpr std::int64_t kSector = 512;

    // The directory holding path.
    static std::string directoryOf(const std::string& path);

    // path has just been made.
    void created(const std::string& path);
    // Before size bytes of data are written to path at offset.
    void beforeWrite(const std::string& path, std::int64_t offset, const void* data, std::size_t size);
    // Before path is cut (or grown) to size bytes.
    void beforeTruncate(const std::string& path, std::int64_t size);
    // path's data and size are on the disk.
    void synced(const std::string& path);
    // Before path is deleted; deleted() once it is.
    void beforeDelete(const std::string& path);
    void deleted();
    // Every file made or deleted in directory so far stays so.
    void directorySynced(const std::string& directory);
    // path is gone after a cut, whatever it held.
    void loseAtCut(const std::string& path);

    // Leaves the files as the cut leaves them, each fate drawn from random, and forgets
    // everything. Call once no file is open.
    Figures applyCut(std::mt19937& random);
    // Forgets everything: what the files hold now counts as durable.
    void clear();

private:
    struct Change {
        std::int64_t offset;  // for a truncation, the new size
        std::vector<char> data;
        bool truncation;
    };
    struct File {
        std::string path;
        dev_t device;
        ino_t inode;
        std::int64_t syncedSize;
        // What the sectors changed since the last sync held then, by index; none past syncedSize.
        std::map<std::int64_t, std::vector<char>> syncedSectors;
        std::vector<Change> changes;  // since the last sync, in order
    };
    // A name made or deleted; content is a deleted file's, as it was deleted.
    struct NameChange {
        bool deletion;
        std::string path;
        std::shared_ptr<File> file;
        std::vector<char> content;
    };

    std::shared_ptr<File> fileAt(const std::string& path);
    static void keepSynced(File& file, std::int64_t from, std::int64_t to);
    static void undo(const NameChange& change, std::vector<std::shared_ptr<File>>& survivors, Figures& figures);
    static void applyToData(File& file, std::mt19937& random, Figures& figures);

    std::vector<std::shared_ptr<File>> mFiles;                    // on disk now
    std::map<std::string, std::vector<NameChange>> mNameChanges;  // by directory, in order
    std::optional<NameChange> mDeleting;
    std::set<std::string> mLostAtCut;
};
