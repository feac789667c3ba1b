// A test's SQLite VFS over "unix" that passes every call through, notes in a VolatileDisk
// what has not reached the disk yet, and cuts the power at a chosen write, sync, truncation
// or deletion: from then on every call fails, and once all is closed the cut is applied to
// the files. The process's default VFS while it lives, one at a time; one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <random>

#include "VolatileDisk.h"

class PowerCutVfs {
public:
    static constexpr const char* kName = "power-cut";
    static constexpr std::uint64_t kNever = 0;

    PowerCutVfs();
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    // What the files hold now counts as durable; from now on what is not durable is noted,
    // and the power goes at the cutAt-th write, sync, truncation or deletion (which fails;
    // kNever: it stays on).
    void arm(std::uint64_t cutAt);
    bool powerIsCut() const noexcept { return mMode == Mode::Cut; }
    // Writes, syncs, truncations and deletions since arming, the one that met the cut included.
    std::uint64_t operations() const noexcept { return mOperations; }
    // Leaves the files as the cut left them (call once every connection is closed) and
    // passes every call through again.
    VolatileDisk::Figures restorePower(std::mt19937& random);
    // Passes every call through again, with nothing undone.
    void disarm();

private:
    enum class Mode { PassingThrough, Noting, Cut };
    struct Calls;  // what SQLite calls
    friend struct Calls;

    // Counts one write, sync, truncation or deletion; false when the power is off for it.
    bool powerFor();
    // The disk model while changes are noted, else null.
    VolatileDisk* noting() noexcept { return mMode == Mode::Noting ? &mDisk : nullptr; }

    sqlite3_vfs* const mUnix;
    sqlite3_vfs* const mPreviousDefault;
    sqlite3_vfs mVfs;
    Mode mMode = Mode::PassingThrough;
    std::uint64_t mOperations = 0;
    std::uint64_t mCutAt = kNever;
    VolatileDisk mDisk;
};
