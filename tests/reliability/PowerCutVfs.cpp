/*
 * SQLite's calls arrive at the static functions of Calls, which find their PowerCutVfs through the
 * VFS or the open file and forward to the unix VFS. Calls that change the disk first pass
 * powerFor(), which counts them and switches the mode to Cut at the chosen number; most others
 * only look at the mode. While noting, mDisk hears of writes, truncations and deletions before
 * they happen, with the old contents still in place, and of syncs and creations once they have
 * succeeded. arm() starts a round, and restorePower() or disarm() ends it.
 */
#include "PowerCutVfs.h"

#include <sys/stat.h>

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// What SQLite holds for an open file: ours first, the unix VFS's own file after it.
struct ShimFile {
    // Must stay the first member: SQLite passes around only the address of this part, and shimOf()
    // casts it back to the whole ShimFile.
    sqlite3_file base;
    PowerCutVfs* vfs;
    // SQLite keeps the name unchanged until the file is closed. Null for a file deleted on
    // closing, which no cut can bring back.
    const char* path;
    // The unix VFS syncs the directory too at the first sync of a journal or log opened
    // with SQLITE_OPEN_CREATE.
    bool syncsDirectory;
    // Whether the name was already a directory before the open; sync() then reports a directory
    // sync instead of a file sync.
    bool isDirectory;
};

// Rounded up so that the unix VFS's file behind the shim is aligned for any type: with an
// alignment of 16, a size of 40 gives 55 / 16 * 16 = 48.
constexpr std::size_t kShimSize =
    (sizeof(ShimFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

constexpr int kLogTypes = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;

ShimFile& shimOf(sqlite3_file* file) { return *reinterpret_cast<ShimFile*>(file); }

// Points into the same block of memory as the shim; szOsFile, set in the constructor, makes SQLite
// allocate enough for both.
sqlite3_file* unixFileOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kShimSize);
}

const sqlite3_io_methods& unixMethodsOf(sqlite3_file* file) { return *unixFileOf(file)->pMethods; }

sqlite3_vfs* unixVfs() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (vfs == nullptr) throw std::runtime_error("SQLite has no unix VFS");
    return vfs;
}

}  // namespace

// Static functions, because SQLite's method tables hold plain C function pointers.
struct PowerCutVfs::Calls {
    static PowerCutVfs& of(sqlite3_vfs* vfs) { return *static_cast<PowerCutVfs*>(vfs->pAppData); }
    static PowerCutVfs& of(sqlite3_file* file) { return *shimOf(file).vfs; }
    // The disk model while changes are noted and file is one a cut may change, else null.
    static VolatileDisk* noting(sqlite3_file* file) {
        return shimOf(file).path != nullptr ? of(file).noting() : nullptr;
    }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        PowerCutVfs& self = of(vfs);
        // SQLite calls xClose even after a failed open unless pMethods is null, so this is cleared
        // before the first return.
        file->pMethods = nullptr;
        if (self.powerIsCut()) return SQLITE_IOERR;
        const bool named = name != nullptr && (flags & SQLITE_OPEN_DELETEONCLOSE) == 0;
        struct stat before {};
        // Looked up before xOpen, which may create the file: afterwards a new file could not be
        // told from an old one.
        const bool existed = named && stat(name, &before) == 0;
        const int opened = self.mUnix->xOpen(self.mUnix, name, unixFileOf(file), flags, outFlags);
        if (opened != SQLITE_OK) return opened;
        // Built only once the unix open has succeeded; noting(file) below reads the shim, so it
        // cannot be called earlier.
        new (file) ShimFile{{&kMethods},
                            &self,
                            named ? name : nullptr,
                            (flags & SQLITE_OPEN_CREATE) != 0 && (flags & kLogTypes) != 0,
                            existed && S_ISDIR(before.st_mode)};
        if (VolatileDisk* disk = noting(file); disk != nullptr && !existed) disk->created(name);
        return SQLITE_OK;
    }

    static int remove(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
        PowerCutVfs& self = of(vfs);
        if (!self.powerFor()) return SQLITE_IOERR_DELETE;
        VolatileDisk* disk = self.noting();
        if (disk != nullptr) disk->beforeDelete(name);
        const int removed = self.mUnix->xDelete(self.mUnix, name, syncDirectory);
        // A deletion that failed is never confirmed to the disk model with deleted().
        if (removed != SQLITE_OK || disk == nullptr) return removed;
        disk->deleted();
        if (syncDirectory != 0) disk->directorySynced(VolatileDisk::directoryOf(name));
        return removed;
    }

    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
        PowerCutVfs& self = of(vfs);
        if (self.powerIsCut()) return SQLITE_IOERR_ACCESS;
        return self.mUnix->xAccess(self.mUnix, name, flags, result);
    }

    // Works after a cut too, so that the connections can be closed before restorePower() changes
    // the files.
    static int close(sqlite3_file* file) { return unixMethodsOf(file).xClose(unixFileOf(file)); }

    static int read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
        if (of(file).powerIsCut()) return SQLITE_IOERR_READ;
        return unixMethodsOf(file).xRead(unixFileOf(file), data, amount, offset);
    }

    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        // The write that meets the cut stops here, so neither the disk model nor the file sees it.
        if (!of(file).powerFor()) return SQLITE_IOERR_WRITE;
        if (VolatileDisk* disk = noting(file))
            disk->beforeWrite(shimOf(file).path, offset, data, static_cast<std::size_t>(amount));
        return unixMethodsOf(file).xWrite(unixFileOf(file), data, amount, offset);
    }

    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        if (!of(file).powerFor()) return SQLITE_IOERR_TRUNCATE;
        if (VolatileDisk* disk = noting(file)) disk->beforeTruncate(shimOf(file).path, size);
        return unixMethodsOf(file).xTruncate(unixFileOf(file), size);
    }

    static int sync(sqlite3_file* file, int flags) {
        if (!of(file).powerFor()) return SQLITE_IOERR_FSYNC;
        // Noted as synced only after the unix VFS reports success; a failed sync makes nothing
        // durable in the model.
        const int synced = unixMethodsOf(file).xSync(unixFileOf(file), flags);
        if (synced != SQLITE_OK) return synced;
        ShimFile& shim = shimOf(file);
        const bool directoryToo = shim.syncsDirectory;
        // Cleared even when nothing is being noted, because the directory sync has then been used
        // up for this open file.
        shim.syncsDirectory = false;
        if (VolatileDisk* disk = noting(file)) {
            if (shim.isDirectory) {
                disk->directorySynced(shim.path);
            } else {
                disk->synced(shim.path);
            }
            if (directoryToo) disk->directorySynced(VolatileDisk::directoryOf(shim.path));
        }
        return synced;
    }

    static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
        if (of(file).powerIsCut()) return SQLITE_IOERR_FSTAT;
        return unixMethodsOf(file).xFileSize(unixFileOf(file), size);
    }

    static int lock(sqlite3_file* file, int level) {
        if (of(file).powerIsCut()) return SQLITE_IOERR_LOCK;
        return unixMethodsOf(file).xLock(unixFileOf(file), level);
    }

    // Releasing a lock changes nothing on the disk, and lets the test open the store again.
    static int unlock(sqlite3_file* file, int level) { return unixMethodsOf(file).xUnlock(unixFileOf(file), level); }

    static int checkReservedLock(sqlite3_file* file, int* result) {
        if (of(file).powerIsCut()) return SQLITE_IOERR_CHECKRESERVEDLOCK;
        return unixMethodsOf(file).xCheckReservedLock(unixFileOf(file), result);
    }

    static int fileControl(sqlite3_file* file, int operation, void* argument) {
        if (of(file).powerIsCut()) return SQLITE_IOERR;
        return unixMethodsOf(file).xFileControl(unixFileOf(file), operation, argument);
    }

    // The result is a size, not an error code, so a cut cannot be reported here.
    static int sectorSize(sqlite3_file* file) { return unixMethodsOf(file).xSectorSize(unixFileOf(file)); }

    static int deviceCharacteristics(sqlite3_file* file) {
        return unixMethodsOf(file).xDeviceCharacteristics(unixFileOf(file));
    }

    // The shared-memory index of a log lives in memory: a cut loses it.
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
        if (of(file).powerIsCut()) return SQLITE_IOERR_SHMMAP;
        // The unix VFS keeps this index in a file named after the database with "-shm" added.
        if (VolatileDisk* disk = noting(file)) disk->loseAtCut(std::string(shimOf(file).path) + "-shm");
        return unixMethodsOf(file).xShmMap(unixFileOf(file), region, size, extend, memory);
    }

    static int shmLock(sqlite3_file* file, int offset, int count, int flags) {
        // Only taking a lock fails after a cut; giving one up still works, as in unlock().
        if (of(file).powerIsCut() && (flags & SQLITE_SHM_UNLOCK) == 0) return SQLITE_IOERR_SHMLOCK;
        return unixMethodsOf(file).xShmLock(unixFileOf(file), offset, count, flags);
    }

    static void shmBarrier(sqlite3_file* file) { unixMethodsOf(file).xShmBarrier(unixFileOf(file)); }

    static int shmUnmap(sqlite3_file* file, int deleteFlag) {
        return unixMethodsOf(file).xShmUnmap(unixFileOf(file), deleteFlag);
    }

    // Nothing is mapped, so that every read comes through read() and fails after a cut.
    static int fetch(sqlite3_file*, sqlite3_int64, int, void** pointer) {
        *pointer = nullptr;
        return SQLITE_OK;
    }

    static int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

    // The leading 3 is the table's version: SQLite uses the shared-memory methods, which a
    // write-ahead log normally needs, from version 2 on, and fetch and unfetch from version 3 on.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        &close,
        &read,
        &write,
        &truncate,
        &sync,
        &fileSize,
        &lock,
        &unlock,
        &checkReservedLock,
        &fileControl,
        &sectorSize,
        &deviceCharacteristics,
        &shmMap,
        &shmLock,
        &shmBarrier,
        &shmUnmap,
        &fetch,
        &unfetch,
    };
};

// Everything but opening, deleting and looking for files is the unix VFS's own.
PowerCutVfs::PowerCutVfs() : mUnix(unixVfs()), mPreviousDefault(sqlite3_vfs_find(nullptr)), mVfs(*mUnix) {
    // The bytes SQLite allocates for each open file: the shim, then the unix VFS's own file.
    mVfs.szOsFile = static_cast<int>(kShimSize) + mUnix->szOsFile;
    mVfs.pNext = nullptr;
    mVfs.zName = kName;
    mVfs.pAppData = this;
    mVfs.xOpen = &Calls::open;
    mVfs.xDelete = &Calls::remove;
    mVfs.xAccess = &Calls::access;
    // The 1 makes this the default VFS, so that a store opened without naming one comes through
    // here.
    if (sqlite3_vfs_register(&mVfs, 1) != SQLITE_OK) throw std::runtime_error("cannot register the power-cut VFS");
}

// Connections opened through this VFS must be closed by now, since their calls still lead to this
// object.
PowerCutVfs::~PowerCutVfs() {
    sqlite3_vfs_unregister(&mVfs);
    // Registering a VFS that SQLite already knows only makes it the default again.
    sqlite3_vfs_register(mPreviousDefault, 1);
}

// Counting restarts at 0, so a cutAt of 1 fails the very first write, sync, truncation or
// deletion.
void PowerCutVfs::arm(std::uint64_t cutAt) {
    mDisk.clear();
    mOperations = 0;
    mCutAt = cutAt;
    mMode = Mode::Noting;
}

VolatileDisk::Figures PowerCutVfs::restorePower(std::mt19937& random) {
    const VolatileDisk::Figures figures = mDisk.applyCut(random);
    mMode = Mode::PassingThrough;
    return figures;
}

void PowerCutVfs::disarm() {
    mDisk.clear();
    mMode = Mode::PassingThrough;
}

bool PowerCutVfs::powerFor() {
    // Counts only while noting. With mCutAt at 3, two calls pass, the third sets Cut and is
    // refused, and the count then stays at 3. As the count is raised before it is compared, the
    // first comparison is with 1 and kNever, which is 0, is not met.
    if (mMode == Mode::Noting && ++mOperations == mCutAt) mMode = Mode::Cut;
    return mMode != Mode::Cut;
}
