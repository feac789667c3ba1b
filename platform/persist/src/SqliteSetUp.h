// How every connection to a settings store file is set up: its pragmas, its journal mode,
// its wait for another program's lock and when it folds the write-ahead log into the file.
// Header-only, so that the benchmarks' own connections follow the very same rules. The
// callbacks serve the one connection they are installed on, under its owner's lock.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace kez::ctlrsvc::persistlib::sqlitesetup {

// Run once a connection is open. FULL: every commit syncs the log, so that a write has
// reached the disk once it returns; the log's first sync by a connection also syncs the
// directory that holds it.
inline constexpr const char* kPragmas =
    "PRAGMA trusted_schema = OFF; PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL";

// A store keeps a write-ahead log (-wal) and the log's index (-shm) beside its file, from
// its first write on: a commit appends to the log and syncs it once. The log stays when a
// connection closes (no fold on closing), so that no program makes or deletes it again.
inline constexpr const char* kUseLog = "PRAGMA journal_mode = WAL";
inline constexpr const char* kLogMode = "wal";

// How long a connection waits for another program's lock before the store counts as locked.
inline constexpr int kBusyTimeoutMilliseconds = 10000;
// How often it looks again. SQLite's own timeout sleeps ever longer, so that a reader may
// miss every gap between a busy writer's commits.
inline constexpr auto kLockRetry = std::chrono::microseconds(250);

// One connection's wait for a lock: when it gives up.
struct LockWait {
    std::chrono::steady_clock::time_point deadline;
};

// SQLite's busy handler, given the connection's LockWait: waits kLockRetry and answers 1
// (try again) until kBusyTimeoutMilliseconds have passed since the first attempt, then 0.
inline int waitForLock(void* wait, int attempts) {
    auto& lockWait = *static_cast<LockWait*>(wait);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) lockWait.deadline = now + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
    if (now >= lockWait.deadline) return 0;
    std::this_thread::sleep_for(kLockRetry);
    return 1;
}

// A commit that leaves this many frames (pages) in the log folds the log into the file, and
// the next write starts the log again from its beginning, overwriting what it holds: a
// commit then writes over space the log already has, which syncs faster than growing it.
// A change writes two pages, its attribute's and its history's, so that 256 pages fold
// every 128 changes: each fold costs three syncs (the log, the file, and the log's new
// header). Kept at 512 KiB of a new store's 2 KiB pages, because a program that opens the store
// first reads all of the log (some 1 us a page).
inline constexpr int kFoldAtFrames = 256;
// A log longer than this (a large text written, or readers that held the fold back) is also
// cut back to nothing once folded, so that no program opening the store reads it again.
inline constexpr int kCutBackBeyondFrames = 2 * kFoldAtFrames;

// SQLite's log hook, run after each commit. A fold that cannot be made now (readers still
// use the log) waits for a later commit; the commit itself stands either way.
inline int foldLog(void*, sqlite3* connection, const char* database, int frames) {
    if (frames >= kFoldAtFrames)
        sqlite3_wal_checkpoint_v2(
            connection, database,
            frames > kCutBackBeyondFrames ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace kez::ctlrsvc::persistlib::sqlitesetup
