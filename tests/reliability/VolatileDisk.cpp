/*
 * Works out what files could hold after a power cut and rewrites them to match. Each operation is
 * logged against a File record found by device and inode, and a sync drops the log entries it
 * makes durable. beforeWrite, beforeTruncate and beforeDelete must run ahead of the real
 * operation, because they read from the file what it is about to lose. applyCut works from these
 * logs: it locates the files, undoes name changes, rebuilds contents, and ends with nothing
 * recorded.
 */
#include "VolatileDisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes from..to of path (fewer where the file ends sooner).
std::vector<char> readRange(const std::string& path, std::int64_t from, std::int64_t to) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0)));
    in.seekg(from);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only the bytes really read are kept, so a range that starts past the end gives an empty
    // vector.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Replaces what path holds (making it where it is missing), keeping its inode.
void rewrite(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Device and inode together identify a file whatever it is called; a path that is missing or empty
// matches nothing.
bool sameFile(const std::string& path, dev_t device, ino_t inode) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

// Where a file lives now: its last known name, or another name in the same directory (a
// link or rename made beside SQLite); empty when it is gone.
std::string locate(const std::string& path, dev_t device, ino_t inode) {
    if (sameFile(path, device, inode)) return path;
    std::error_code ignored;
    // With the error code, a directory that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(VolatileDisk::directoryOf(path), ignored))
        if (sameFile(entry.path().string(), device, inode)) return entry.path().string();
    return {};
}

// The order matters: landedSectors casts a drawn number to a Fate, and Torn must stay last so that
// it can be left out of the draw.
enum class Fate { Kept, Dropped, Torn };

// Which sectors of a write of `pieces` sectors reach the disk.
std::vector<bool> landedSectors(std::size_t pieces, std::mt19937& random, VolatileDisk::Figures& figures) {
    // A one-sector write draws 0 or 1 only, since a single sector cannot be torn.
    std::uniform_int_distribution<int> fates(0, pieces > 1 ? 2 : 1);
    const Fate fate = static_cast<Fate>(fates(random));
    if (fate != Fate::Torn) {
        ++(fate == Fate::Kept ? figures.writesKept : figures.writesDropped);
        return std::vector<bool>(pieces, fate == Fate::Kept);
    }
    ++figures.writesTorn;
    std::bernoulli_distribution coin;
    std::vector<bool> landed(pieces);
    // The vector starts all false, so this draws at least once, and again until the sectors
    // differ: for three, 1 1 1 is redrawn and 1 0 1 is taken. With fewer than two sectors it would
    // never end.
    while (std::all_of(landed.begin(), landed.end(), [&](bool b) { return b == landed.front(); }))
        std::generate(landed.begin(), landed.end(), [&] { return coin(random); });
    return landed;
}

}  // namespace

// A counter added to Figures must be added here too, or totals will miss it.
VolatileDisk::Figures& VolatileDisk::Figures::operator+=(const Figures& more) {
    writesKept += more.writesKept;
    writesDropped += more.writesDropped;
    writesTorn += more.writesTorn;
    truncationsUndone += more.truncationsUndone;
    growthLost += more.growthLost;
    deletionsUndone += more.deletionsUndone;
    creationsUndone += more.creationsUndone;
    return *this;
}

// "/tmp/x/db" gives "/tmp/x", "/db" gives "/" and "db" gives ".". The result is the key of
// mNameChanges, so directorySynced must be given the same spelling, without a trailing slash.
std::string VolatileDisk::directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Matching an existing file by inode lets a renamed or linked file keep its record, which then
// takes the newest path; a missing file is matched by path.
std::shared_ptr<VolatileDisk::File> VolatileDisk::fileAt(const std::string& path) {
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    for (const std::shared_ptr<File>& file : mFiles) {
        if (exists ? file->device == status.st_dev && file->inode == status.st_ino : file->path == path) {
            file->path = path;
            return file;
        }
    }
    // Not changed since it was last synced: all it holds is durable.
    const std::int64_t size = exists ? status.st_size : 0;
    mFiles.push_back(
        std::make_shared<File>(File{path, exists ? status.st_dev : 0, exists ? status.st_ino : 0, size, {}, {}}));
    return mFiles.back();
}

// Saves the sectors overlapping from..to, cut at syncedSize. With syncedSize 1200, a write of 400
// bytes at 700 saves sector 1 whole and bytes 1024 to 1200 of sector 2.
void VolatileDisk::keepSynced(File& file, std::int64_t from, std::int64_t to) {
    for (std::int64_t sector = from / kSector; sector * kSector < std::min(to, file.syncedSize); ++sector) {
        // The first copy since the sync must stand: by now the file may hold newer, undurable
        // bytes there.
        if (file.syncedSectors.count(sector) != 0) continue;
        const std::int64_t start = sector * kSector;
        file.syncedSectors[sector] = readRange(file.path, start, std::min(start + kSector, file.syncedSize));
    }
}

void VolatileDisk::created(const std::string& path) {
    mNameChanges[directoryOf(path)].push_back(NameChange{false, path, fileAt(path), {}});
}

void VolatileDisk::beforeWrite(const std::string& path, std::int64_t offset, const void* data, std::size_t size) {
    const std::shared_ptr<File> file = fileAt(path);
    keepSynced(*file, offset, offset + static_cast<std::int64_t>(size));
    const char* bytes = static_cast<const char*>(data);
    file->changes.push_back(Change{offset, std::vector<char>(bytes, bytes + size), false});
}

void VolatileDisk::beforeTruncate(const std::string& path, std::int64_t size) {
    const std::shared_ptr<File> file = fileAt(path);
    // A cut loses everything from the new size on, so all of that is saved; growing past
    // syncedSize saves nothing.
    keepSynced(*file, size, file->syncedSize);
    file->changes.push_back(Change{size, {}, true});
}

// The size is read from the file, so call this after the sync. Name changes stay pending: a synced
// file can still vanish if its creation is undone.
void VolatileDisk::synced(const std::string& path) {
    const std::shared_ptr<File> file = fileAt(path);
    struct stat status {};
    file->syncedSize = stat(path.c_str(), &status) == 0 ? status.st_size : 0;
    file->syncedSectors.clear();
    file->changes.clear();
}

void VolatileDisk::beforeDelete(const std::string& path) {
    mDeleting.reset();
    struct stat status {};
    // The content is read while the name still exists, and the record is held so that its unsynced
    // changes outlive the deletion.
    if (stat(path.c_str(), &status) == 0) mDeleting = NameChange{true, path, fileAt(path), readAll(path)};
}

void VolatileDisk::deleted() {
    if (!mDeleting) return;
    // The record leaves mFiles so that a new file given the freed inode is not taken for this one.
    mFiles.erase(std::remove(mFiles.begin(), mFiles.end(), mDeleting->file), mFiles.end());
    mNameChanges[directoryOf(mDeleting->path)].push_back(std::move(*mDeleting));
    mDeleting.reset();
}

void VolatileDisk::directorySynced(const std::string& directory) { mNameChanges.erase(directory); }

void VolatileDisk::loseAtCut(const std::string& path) { mLostAtCut.insert(path); }

void VolatileDisk::undo(const NameChange& change, std::vector<std::shared_ptr<File>>& survivors, Figures& figures) {
    File& file = *change.file;
    if (!change.deletion) {
        // The name may by now belong to another file, which must stay.
        if (sameFile(change.path, file.device, file.inode)) unlink(change.path.c_str());
        // A file that now lives under another name remains a survivor, and its data is still put
        // through the cut.
        if (file.path == change.path)
            survivors.erase(std::remove(survivors.begin(), survivors.end(), change.file), survivors.end());
        ++figures.creationsUndone;
        return;
    }
    rewrite(change.path, change.content);
    struct stat status {};
    stat(change.path.c_str(), &status);
    // The restored file may have a new inode. Recording it lets an earlier creation of the same
    // name, undone next, recognise the file and remove it again.
    file.path = change.path;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    survivors.push_back(change.file);
    ++figures.deletionsUndone;
}

void VolatileDisk::applyToData(File& file, std::mt19937& random, Figures& figures) {
    if (file.changes.empty()) return;
    const std::string& path = file.path;
    // The file as at its last sync, then each change as far as it reached the disk.
    std::vector<char> image = readAll(path);
    const std::vector<char> now = image;
    const auto synced = static_cast<std::size_t>(file.syncedSize);
    // A file truncated since the sync is shorter than it was then, so the image grows back before
    // the saved sectors are copied in.
    image.resize(std::max(image.size(), synced));
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(synced), image.end(), 0);
    for (const auto& [sector, bytes] : file.syncedSectors)
        std::copy(bytes.begin(), bytes.end(), image.begin() + sector * kSector);
    std::bernoulli_distribution coin;
    std::int64_t size = file.syncedSize;
    for (const Change& change : file.changes) {
        if (change.truncation) {
            if (coin(random)) {
                size = change.offset;
                // Zeroing the tail keeps old bytes from returning if a later write grows the file:
                // after a cut to 1000 and a write at 1500, bytes 1000 to 1500 read as zeros.
                if (image.size() > static_cast<std::size_t>(size)) std::fill(image.begin() + size, image.end(), 0);
            } else {
                ++figures.truncationsUndone;
            }
            continue;
        }
        const std::int64_t end = change.offset + static_cast<std::int64_t>(change.data.size());
        // The size reaches the disk even where the data does not: the new bytes then read as zeros.
        size = std::max(size, end);
        if (image.size() < static_cast<std::size_t>(end)) image.resize(static_cast<std::size_t>(end));
        // A write of 400 bytes at 700 ends at 1100 and touches sectors 1 and 2, so two pieces.
        // Taking end - 1 keeps a write that ends on a sector boundary from counting the next
        // sector.
        const std::int64_t first = change.offset / kSector;
        const std::vector<bool> landed =
            landedSectors(static_cast<std::size_t>((end - 1) / kSector - first + 1), random, figures);
        for (std::size_t piece = 0; piece < landed.size(); ++piece) {
            if (!landed[piece]) continue;
            // Pieces are clipped to the write: in that example they are 700 to 1024 and 1024 to
            // 1100.
            const std::int64_t from = std::max(change.offset, (first + static_cast<std::int64_t>(piece)) * kSector);
            const std::int64_t to = std::min(end, (first + static_cast<std::int64_t>(piece) + 1) * kSector);
            std::copy(change.data.begin() + (from - change.offset), change.data.begin() + (to - change.offset),
                      image.begin() + from);
        }
    }
    // Losing the growth drops only what lies past syncedSize; bytes that landed below it stay.
    if (size > file.syncedSize && coin(random)) {
        size = file.syncedSize;
        ++figures.growthLost;
    }
    image.resize(static_cast<std::size_t>(size));
    if (image != now) rewrite(path, image);
}

VolatileDisk::Figures VolatileDisk::applyCut(std::mt19937& random) {
    Figures figures;
    // Where each file is, found before any name changes below (a freed inode is soon reused).
    std::vector<std::shared_ptr<File>> survivors;
    for (const std::shared_ptr<File>& file : mFiles) {
        file->path = locate(file->path, file->device, file->inode);
        if (!file->path.empty()) survivors.push_back(file);
    }
    // Names reach the disk in the order they were changed: some first ones of each directory.
    for (const auto& [directory, changes] : mNameChanges) {
        // Of three changes with one durable, the third and then the second are undone. Going
        // backwards, each undo finds the names as its change left them.
        const std::size_t durable = std::uniform_int_distribution<std::size_t>(0, changes.size())(random);
        for (std::size_t index = changes.size(); index > durable; --index) undo(changes[index - 1], survivors, figures);
    }
    // Data comes after names, because undo removes files from survivors and puts deleted ones
    // back.
    for (const std::shared_ptr<File>& file : survivors) applyToData(*file, random, figures);
    // Last, since the steps above may have restored or rewritten these paths.
    for (const std::string& path : mLostAtCut) unlink(path.c_str());
    clear();
    return figures;
}

void VolatileDisk::clear() {
    mFiles.clear();
    mNameChanges.clear();
    mDeleting.reset();
    mLostAtCut.clear();
}
