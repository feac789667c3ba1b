#include "persist/PersistControl.h"

// Restoring a backup: the backup checked whole on a private copy and changed over to the
// newest schema there, then taken into the store in one write transaction of the store's own
// connection, so that every program that has the store open goes on using the same files.

#include <sys/stat.h>

#include <memory>

#include "persist/StoreError.h"
#include "persist/src/SqliteBackend.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteHistory.h"
#include "persist/src/SqlitePrivateCopy.h"
#include "persist/src/SqliteSchema.h"
#include "persist/src/SqliteStatement.h"
#include "persist/src/SqliteStatements.h"
#include "persist/src/SqliteTreeCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr const char* kAttachBackup = "ATTACH DATABASE ?1 AS backup";
// The copy holds all of the backup in its file, with no log beside it to lose.
constexpr const char* kKeepWithJournal = "PRAGMA journal_mode = DELETE";
constexpr const char* kNewestInStore = "SELECT coalesce(max(seq), 0) FROM main.history";
constexpr const char* kNewestInBackup = "SELECT coalesce(max(seq), 0) FROM backup.history";
// ?1: the store's history up to this change goes, and the backup's takes its place.
constexpr const char* kDropHistory[] = {"DELETE FROM main.history_long WHERE seq <= ?1",
                                        "DELETE FROM main.history WHERE seq <= ?1"};
constexpr const char* kTakeHistory =
    "INSERT INTO main.history SELECT seq, at_ms, program, pid, uid, user, "
    "command, node, id, old_kind, old_text, old_number, old_type_code, new_kind, new_text, new_number, "
    "new_type_code, old_from FROM backup.history ORDER BY seq; "
    "INSERT INTO main.history_long SELECT node, id, seq, shared_by FROM backup.history_long";
// Every node and attribute of the store goes, and the backup's take their place, row by row as
// the backup keeps them.
constexpr const char* kTakeNodesAndAttributes =
    "DELETE FROM main.attributes; DELETE FROM main.nodes; "
    "INSERT INTO main.nodes (key, parent, id) SELECT key, parent, id FROM backup.nodes ORDER BY key; "
    "INSERT INTO main.attributes (node, id, kind, text, number, type_code) "
    "SELECT node, id, kind, text, number, type_code FROM backup.attributes";
constexpr const char* kBackupAttributes = "SELECT node, id, kind, text, number, type_code FROM backup.attributes";
// An attribute of the store that the backup lacks: its node key and id.
constexpr const char* kLackedAttribute =
    "SELECT a.node, a.id FROM main.attributes AS a WHERE NOT EXISTS "
    "(SELECT 1 FROM backup.attributes AS b WHERE b.node = a.node AND b.id = a.id) LIMIT 1";

using sqlitestatements::kKindFlag;
using sqlitestatements::kKindRecord;
using sqlitestatements::kKindText;

[[noreturn]] void refuseBackup(const std::string& path, const std::string& why) {
    throw StoreError("persist: backup \"" + path + "\" " + why + "; nothing was restored");
}

// What a refusal of the backup at path as a store says is wrong with it.
std::string whatIsWrong(const std::string& path, const StoreError& refused) {
    const std::string said = refused.what();
    const std::string named = storeNamed(path) + ' ';
    return said.rfind(named, 0) == 0 ? said.substr(named.size()) : "is refused: " + said;
}

// The backup at path on a private copy, checked as a store is at its opening and page by
// page, changed over to the newest schema, and kept with a rollback journal.
std::unique_ptr<SqlitePrivateCopy> checkedCopy(const std::string& path) {
    StoreFile file{};
    try {
        file = inspectStoreFile(path);
    } catch (const StoreError& refused) {
        refuseBackup(path, whatIsWrong(path, refused));
    }
    if (file.state == StoreFileState::Missing) refuseBackup(path, "does not exist");
    if (file.state == StoreFileState::Empty) refuseBackup(path, "holds no store");
    try {
        auto copy = std::make_unique<SqlitePrivateCopy>(file.real, path);
        SqliteConnection trial(copy->file(), SqliteConnection::Access::Writing, path);
        sqliteschema::checkStore(trial);
        sqliteschema::checkTrees(trial);
        sqliteschema::checkPages(trial);
        sqliteschema::bringUpToDate(trial);
        trial.queryValue(kKeepWithJournal);
        return copy;
    } catch (const StoreError& refused) {
        refuseBackup(path, whatIsWrong(path, refused));
    }
}

bool sameFile(const std::string& one, const std::string& other) {
    struct stat a {};
    struct stat b {};
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::int64_t valueOf(SqliteConnection& connection, const char* sql) {
    SqliteStatement statement(connection, sql);
    SqliteStatement::Run run = statement.run();
    run.next();
    return run.integer(0);
}

// Records the change of attribute id of node to the backup's value at run, as the store's own
// writes record one: the parts its kind keeps (the schema's checks hold the others null).
bool recordChange(SqliteHistory& history, const SqliteStatement::Run& run) {
    const NodeKey node = run.integer(0);
    const auto id = static_cast<std::int32_t>(run.integer(1));
    const std::string kind = run.text(2);
    if (kind == kKindText) return history.record(node, id, kKindText, run.text(3), nullptr, nullptr);
    if (kind == kKindFlag) return history.record(node, id, kKindFlag, nullptr, run.integer(4), nullptr);
    return history.record(node, id, kKindRecord, run.text(3), run.integer(4), run.integer(5));
}

// Records each attribute of the backup whose value the store does not hold yet; gives how many.
// Call before the store's attributes are replaced.
std::size_t recordChanges(SqliteConnection& connection) {
    SqliteHistory history(connection);
    SqliteStatement attributes(connection, kBackupAttributes);
    std::size_t changed = 0;
    for (SqliteStatement::Run run = attributes.run(); run.next();)
        if (recordChange(history, run)) ++changed;
    return changed;
}

}  // namespace

std::size_t restoreSqliteStore(const std::string& storePath, const std::string& backupPath) {
    if (sameFile(backupPath, storePath)) refuseBackup(backupPath, "is the store itself");
    const std::unique_ptr<SqlitePrivateCopy> copy = checkedCopy(backupPath);
    auto store = std::make_shared<SqliteBackend>(storePath, StoreAccess::Writing);
    SqliteConnection& connection = store->connection();
    {
        SqliteStatement attach(connection, kAttachBackup);
        attach.execute(plainFileName(copy->file()));
    }
    StoreTransaction transaction(store);
    {
        SqliteStatement lacked(connection, kLackedAttribute);
        SqliteStatement::Run run = lacked.run();
        if (run.next())
            refuseBackup(backupPath, "lacks attribute " + std::to_string(run.integer(1)) + " of node key " +
                                         std::to_string(run.integer(0)) +
                                         ", which the store holds and no change can make absent");
    }
    // The changes the restore records come after every change of both histories, so that no
    // id is given twice.
    const std::int64_t storeNewest = valueOf(connection, kNewestInStore);
    const bool recordFirst = valueOf(connection, kNewestInBackup) < storeNewest;
    // The connection has the copy open now: nothing of it is left should the process be killed.
    copy->unlinkOpened();
    std::size_t changed = 0;
    if (recordFirst) changed = recordChanges(connection);
    SqliteStatement(connection, sqlitestatements::kKeepValuesPastDropped).execute(storeNewest);
    for (const char* drop : kDropHistory) SqliteStatement(connection, drop).execute(storeNewest);
    connection.execute(kTakeHistory);
    if (!recordFirst) changed = recordChanges(connection);
    connection.execute(kTakeNodesAndAttributes);
    transaction.commit();
    return changed;
}

}  // namespace kez::ctlrsvc::persistlib
