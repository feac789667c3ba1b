#include "persist/PersistControl.h"

// A backup of a store, through SQLite's online backup API: every page of one state of the
// store, copied into a new file, which is then kept with a rollback journal.

#include <sqlite3.h>
#include <sys/stat.h>

#include "persist/StoreError.h"
#include "persist/src/SqliteBackend.h"
#include "persist/src/SqliteConnection.h"
#include "persist/src/SqliteFileCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// The copy takes the store's header, which says it is kept with a log; the backup is kept
// with a rollback journal instead, so that no log is ever read into it.
constexpr const char* kKeepWithJournal = "PRAGMA journal_mode = DELETE";
constexpr const char* kJournalMode = "delete";
// Every page in one step: under one read transaction of the store, so one state of it.
constexpr int kAllPages = -1;

}  // namespace

void writeSqliteBackup(const std::string& storePath, const std::string& backupPath) {
    struct stat status {};
    if (::lstat(backupPath.c_str(), &status) == 0)
        throw StoreError(storeNamed(backupPath) + " exists already: a backup is written to a new file");
    SqliteBackend store(storePath, StoreAccess::Reading);
    SqliteConnection copy(plainFileName(backupPath), SqliteConnection::Access::Creating, backupPath);
    // One read of the store, as every read is guarded (a store read in place without locks).
    store.beginReadTransaction();
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", store.connection().handle(), "main");
    if (backup == nullptr) copy.raise(sqlite3_extended_errcode(copy.handle()), "beginning the backup");
    const int copied =
        store.connection().whileIndexIsRebuilt([backup] { return sqlite3_backup_step(backup, kAllPages); });
    // The finish says what failed in a step, in the destination's own words.
    const int finished = sqlite3_backup_finish(backup);
    if (copied != SQLITE_DONE) copy.raise(finished != SQLITE_OK ? finished : copied, "copying the store");
    store.commitTransaction();
    const std::string mode = copy.queryValue(kKeepWithJournal);
    if (mode != kJournalMode)
        throw StoreError(storeNamed(backupPath) + " cannot be kept with a rollback journal (journal mode stays " +
                         mode + ")");
}

}  // namespace kez::ctlrsvc::persistlib
