#include "persist/src/SqliteSession.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "persist/StoreFiles.h"
#include "persist/src/FactorySettings.h"
#include "persist/src/LockHolder.h"
#include "persist/src/SqliteSchema.h"
#include "persist/src/SqliteStatements.h"
#include "persist/src/SqliteTreeCheck.h"
#include "persist/src/StoreMessages.h"
#include "persist/src/WalIndex.h"

namespace kez::ctlrsvc::persistlib {

namespace {

using sqlitestatements::kKindFlag;
using sqlitestatements::kKindRecord;
using sqlitestatements::kKindText;

constexpr std::int64_t kInt32Least = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Most = std::numeric_limits<std::int32_t>::max();

// Which parts each kind keeps, and the numbers its number part may hold.
constexpr KindDescription kKinds[] = {
    {kKindText, kTextKind, true, false, 0, 0, false},
    {kKindFlag, kFlagKind, false, true, 0, 1, false},
    {kKindRecord, kRecordKind, true, true, kInt32Least, kInt32Most, true},
};
constexpr std::size_t kTextIndex = 0;
constexpr std::size_t kFlagIndex = 1;
constexpr std::size_t kRecordIndex = 2;

const char* describedKind(const std::string& column) {
    for (const KindDescription& kind : kKinds)
        if (column == kind.column) return kind.described;
    return "a value of unknown kind";
}

constexpr const char* kLogNotFolded =
    " lost its write-ahead log, and the writes the log held could not all be put into the file (";

constexpr const char* kLogOfAnotherFile =
    " is not the file its write-ahead log and index beside it were written for: another file was put in place of "
    "the store while ";
constexpr const char* kLogOfAnotherFileAdvice =
    " kept it open; nothing was read or written. That program folds what the log holds into the file it has, and "
    "opens this one, the next time it uses the store; try again then, or end that program first";
constexpr const char* kLogLostElsewhere = " has lost its write-ahead log or the log's index while ";
constexpr const char* kLogLostAdvice =
    " has it open: that program puts what the log held into the file, and makes the log anew, the next time it uses "
    "the store; nothing was written. Try again then, or end that program first";

constexpr const char* kMissingNodeName = "the settings node (missing from the store)";

constexpr const char* kLinksUnsafeToWrite = "which SQLite cannot keep safe while writing";
constexpr const char* kLinksHideTheLog =
    "and keeps a write-ahead log beside another of them: a read through this one would miss what the log holds";

// Where a store opened for reading lacks a node, its key: a node without attributes.
constexpr NodeKey kMissingNode = 0;

// What every opening checks: the store's schema, and that its tables can be looked up in.
// In one read transaction: the checks judge one state of the file, and take its locks once
// rather than once a statement. Closing the connection ends a transaction a refusal left open.
void checkAll(SqliteConnection& connection) {
    connection.execute(sqlitestatements::kBeginRead);
    sqliteschema::checkStore(connection);
    sqliteschema::checkTrees(connection);
    connection.execute(sqlitestatements::kCommit);
}

}  // namespace

SqliteSession::NewFileGuard::NewFileGuard(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) mPath = path;
}

SqliteSession::NewFileGuard::~NewFileGuard() {
    struct stat status {};
    if (!mPath.empty() && ::stat(mPath.c_str(), &status) == 0 && status.st_size == 0) ::unlink(mPath.c_str());
}

// A journal to roll back or a log to read changes the file as SQLite opens it, and so does a
// writer's change-over to a log, so what the file is shows first on a private copy. A reader
// goes on reading the copy; a writer, once the copy passed, lets SQLite do the same to the
// file itself.
SqliteSession::Opened SqliteSession::openPending(const StoreFile& file, const std::string& path, StoreAccess access) {
    auto copy = std::make_unique<SqlitePrivateCopy>(file.real, path);
    auto trial = std::make_unique<SqliteConnection>(copy->file(), SqliteConnection::Access::Writing, path);
    // Only a store whose making was cut short rolls back to nothing: to no byte at all.
    std::error_code unknown;
    const bool nothing = sqliteschema::holdsNothing(*trial);  // the first read rolls back
    const bool empty = nothing && std::filesystem::file_size(copy->file(), unknown) == 0;
    if (!empty) checkAll(*trial);
    // What the writer then does to the file itself, the copy shows first it can do.
    if (!empty && access == StoreAccess::Writing) {
        sqliteschema::bringUpToDate(*trial);
        sqliteschema::useWriteAheadLog(*trial);
    }
    copy->unlinkOpened();
    if (access == StoreAccess::Writing) return openFile(path, empty ? StoreFileState::Empty : StoreFileState::Store);
    if (empty) throw NoStore(storeNamed(path) + " does not exist yet");
    return Opened{std::move(copy), std::move(trial), nullptr};
}

// The writing connection to the store at path, once everything that can be told without
// writing says it is a store.
SqliteSession::Opened SqliteSession::openFile(const std::string& path, StoreFileState state) {
    return Opened{
        nullptr,
        std::make_unique<SqliteConnection>(
            plainFileName(path),
            state == StoreFileState::Missing ? SqliteConnection::Access::Creating : SqliteConnection::Access::Writing,
            path),
        nullptr};
}

// A connection that only reads the store at path, checked. Where it fails because another
// program changed what lies at the path after it was examined as found (a writer that now
// keeps the store with a log, say), the store is examined anew.
std::unique_ptr<SqliteConnection> SqliteSession::checkedReader(const std::string& path, const StoreFile& found) {
    try {
        auto reader = std::make_unique<SqliteConnection>(plainFileName(path), SqliteConnection::Access::Reading, path);
        checkAll(*reader);
        return reader;
    } catch (const StoreError&) {
        if (inspectStoreFile(path) != found) throw StoreChanged(storeNamed(path) + " changed while it was examined");
        throw;
    }
}

// A store kept with a log that lies beside no name of it, which no program has open, holds
// all of itself in its file: that is read as it is, in place and without locks, each read
// guarded against a program that makes the log and folds it into the file meanwhile.
SqliteSession::Opened SqliteSession::openLockless(std::unique_ptr<LocklessRead> guard, const std::string& path) {
    auto reader =
        std::make_unique<SqliteConnection>(plainFileName(path), SqliteConnection::Access::ReadingUnlocked, path);
    guard->begin();
    try {
        checkAll(*reader);
    } catch (...) {
        guard->abandon();
        throw;
    }
    guard->end();
    return Opened{nullptr, std::move(reader), std::move(guard)};
}

SqliteSession::Opened SqliteSession::open(const std::string& path, StoreAccess access, bool afterFold) {
    constexpr int kLooks = 5;
    for (int look = 1;; ++look) {
        try {
            return openAsFound(path, access, afterFold);
        } catch (const StoreChanged&) {
            if (look == kLooks) throw;
        } catch (const StoreNeedsRollback&) {
            // A writer was killed after the file was examined: its journal is judged anew.
            if (look == kLooks) throw;
        }
    }
}

SqliteSession::Opened SqliteSession::openAsFound(const std::string& path, StoreAccess access, bool afterFold) {
    const StoreFile file = inspectStoreFile(path);
    // Each name of a file has a journal and a log of its own: a write through one name cannot
    // see a write cut short through another, and would be rolled back by its journal later;
    // a read through a name without the log does not see the writes the log holds.
    if (file.links > 1 && (access == StoreAccess::Writing || file.logMissing()))
        throw StoreError(storeNamed(path) + " has " + std::to_string(file.links) + " names (hard links), " +
                         (access == StoreAccess::Writing ? kLinksUnsafeToWrite : kLinksHideTheLog) +
                         "; keep one name (a copy of the file makes a store of its own)");
    if (file.logBeside)
        if (const auto holder = holderOfAnotherFilesLog(file.real))
            throw StoreError(storeNamed(path) + kLogOfAnotherFile + processNamed(*holder) + kLogOfAnotherFileAdvice);
    // A program that has the store open through a log or index since removed still has its
    // last writes there only, and folds them in the next time it uses the store: a log made now
    // would take writes that its fold then overwrites.
    // A program making the store holds it open a moment before its log is there.
    if (access == StoreAccess::Writing && file.logged && !afterFold) {
        const LostLog lost = awaitLostLog(file.real);
        if (lost.holder)
            throw StoreError(storeNamed(path) + kLogLostElsewhere + processNamed(*lost.holder) + kLogLostAdvice);
        if (lost.waited) throw StoreChanged(storeNamed(path) + " changed while it was examined");
    }
    // A writer changes a store kept with a rollback journal over to a log, and one of an older
    // schema over to the newest, which changes the file: that it can shows first on a copy.
    const bool changesOver = access == StoreAccess::Writing && file.state == StoreFileState::Store &&
                             (!file.logged || file.version != static_cast<std::uint32_t>(sqliteschema::kVersion));
    if (access == StoreAccess::Reading && file.state == StoreFileState::Pending && file.logMissing())
        if (auto guard = LocklessRead::take(file.real, path)) return openLockless(std::move(guard), path);
    if (file.state == StoreFileState::Pending || changesOver) return openPending(file, path, access);
    if (access == StoreAccess::Writing) {
        // Before SQLite may write anything, a connection that only reads judges the store.
        if (file.state == StoreFileState::Store) checkedReader(path, file);
        return openFile(path, file.state);
    }
    if (file.state != StoreFileState::Store) throw NoStore(storeNamed(path) + " does not exist yet");
    return Opened{nullptr, checkedReader(path, file), nullptr};
}

SqliteSession::SqliteSession(const std::string& path, StoreAccess access, bool afterFold)
    : mNewFile(path),
      mOpened(open(path, access, afterFold)),
      mConnection(*mOpened.connection),
      mWriting(access == StoreAccess::Writing),
      // A writer looks again at what it opened: another program may have put a file there since.
      mCreated(mWriting && sqliteschema::openOrBeginCreation(mConnection)),
      mSelectChild(mConnection, sqlitestatements::kSelectChild),
      mInsertChild(mConnection, sqlitestatements::kInsertChild),
      mSelectAttribute(mConnection, sqlitestatements::kSelectAttribute),
      mWriteAttribute(mConnection, sqlitestatements::kWriteAttribute),
      mBegin(mConnection, sqlitestatements::kBeginWrite),
      mBeginRead(mConnection, sqlitestatements::kBeginRead),
      mCommit(mConnection, sqlitestatements::kCommit),
      mRollback(mConnection, sqlitestatements::kRollback),
      mSelectSchemaCookie(mConnection, sqlitestatements::kSelectSchemaCookie),
      mSelectSchemaVersion(mConnection, sqlitestatements::kSelectSchemaVersion),
      mSelectApplicationId(mConnection, sqlitestatements::kSelectApplicationId) {
    if (!mWriting) return;
    // Made with a rollback journal, so that the file holds all of a new store.
    if (mCreated) {
        fillWithFactorySettings(*this);
        sqliteschema::finishCreation(mConnection);
    } else {
        sqliteschema::bringUpToDate(mConnection);
    }
    sqliteschema::useWriteAheadLog(mConnection);
    mMarks = marks();
    mLookedAtVersion = dataVersion();
    mNewFile.keep();
}

SqliteSession::Marks SqliteSession::marks() {
    const auto valueOf = [this](SqliteStatement& pragma) {
        SqliteStatement::Run run = pragma.run();
        if (!run.next()) throw StoreError(storeNamed(path()) + " shows no schema version");
        return run.integer(0);
    };
    return Marks{valueOf(mSelectSchemaCookie), valueOf(mSelectSchemaVersion), valueOf(mSelectApplicationId)};
}

unsigned int SqliteSession::dataVersion() {
    unsigned int version = 0;
    const int code = sqlite3_file_control(mConnection.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (code != SQLITE_OK) mConnection.raise(code, "reading the data version");
    return version;
}

void SqliteSession::lookAgain() {
    // Unchanged since the last look or this connection's own last commit: nobody else wrote.
    const unsigned int version = dataVersion();
    if (version == mLookedAtVersion) return;
    const Marks now = marks();
    if (now != mMarks) {
        sqliteschema::checkStore(mConnection);
        mMarks = now;
    }
    mLookedAtVersion = version;
}

void SqliteSession::commitLookedAt() {
    // A transaction that only read may have seen another program's changes, unlooked at.
    const bool lookedAt = dataVersion() == mLookedAtVersion;
    mCommit.execute();
    if (lookedAt) mLookedAtVersion = dataVersion();
}

template <class Write>
void SqliteSession::writeLookedAt(Write write) {
    if (sqlite3_get_autocommit(mConnection.handle()) == 0) return write();
    mBegin.execute();
    try {
        lookAgain();
        write();
        commitLookedAt();
    } catch (...) {
        try {
            mRollback.execute();
        } catch (const StoreError&) {
            // The failure already ended the transaction.
        }
        throw;
    }
}

template <class Text, class Number, class TypeCode>
void SqliteSession::writeAttribute(NodeKey node, std::int32_t id, const char* kind, const Text& text,
                                   const Number& number, const TypeCode& typeCode) {
    // A store being made is filled before it is marked with its version: its factory
    // settings are where the history starts, not a change.
    if (mMarks.schemaVersion != 0 && !history().record(node, id, kind, text, number, typeCode)) return;
    mWriteAttribute.execute(node, id, kind, text, number, typeCode);
}

SqliteHistory& SqliteSession::history() {
    if (mHistory) return *mHistory;
    const std::int64_t version = marks().schemaVersion;
    if (version < SqliteHistory::kFirstVersion)
        throw StoreError(storeNamed(path()) + " keeps no history: it " + sqliteschema::otherVersion(version));
    mHistory = std::make_unique<SqliteHistory>(mConnection);
    return *mHistory;
}

template <class Read>
auto SqliteSession::guarded(Read read) {
    if (!mOpened.lockless || inTransaction()) return read();
    mOpened.lockless->begin();
    try {
        auto result = read();
        mOpened.lockless->end();
        return result;
    } catch (...) {
        mOpened.lockless->abandon();
        throw;
    }
}

void SqliteSession::beginGuard() {
    if (!mOpened.lockless) return;
    mOpened.lockless->begin();
    mGuardHeld = true;
}

void SqliteSession::endGuard(bool confirm) {
    if (!mGuardHeld) return;
    mGuardHeld = false;
    if (confirm)
        mOpened.lockless->end();
    else
        mOpened.lockless->abandon();
}

std::vector<Change> SqliteSession::readHistory(const HistoryQuery& query) {
    return guarded([&] {
        // Another program may have changed the store over since the last read.
        const std::int64_t version = marks().schemaVersion;
        if (version < SqliteHistory::kFirstVersion) return std::vector<Change>{};
        return history().read(query, version);
    });
}

RecordedValue SqliteSession::readStored(NodeKey node, std::int32_t id) {
    if (node == kMissingNode) return {};
    return guarded([&] { return history().stored(node, id); });
}

void SqliteSession::checkWhole() {
    guarded([&] {
        sqliteschema::checkPages(mConnection);
        return true;
    });
}

NodeKey SqliteSession::rootKey() { return sqliteschema::kRootKey; }

bool SqliteSession::inTransaction() const noexcept { return sqlite3_get_autocommit(mConnection.handle()) == 0; }

void SqliteSession::foldLogWhole() {
    if (!mWriting) return;
    const int code =
        sqlite3_wal_checkpoint_v2(mConnection.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (code == SQLITE_OK) return;
    const std::string holder = findLockHolder(mConnection.handle());
    throw StoreFilesChanged(storeNamed(path()) + kLogNotFolded + sqlite3_errstr(code) + ")" +
                            (holder.empty() ? std::string() : ": " + holder));
}

bool SqliteSession::logFolded() { return walindex::holdsNothingUnfolded(mConnection.handle()); }

NodeKey SqliteSession::findChild(NodeKey parent, std::int32_t id, bool& found) {
    return guarded([&] {
        SqliteStatement::Run run = mSelectChild.run(parent, id);
        found = run.next();
        return found ? run.integer(0) : NodeKey{0};
    });
}

NodeKey SqliteSession::child(NodeKey parent, std::int32_t id) {
    bool found = false;
    const NodeKey existing = findChild(parent, id, found);
    if (found) return existing;
    if (!mWriting) return kMissingNode;
    // Another process may add the same child at the same moment; either insert will do.
    writeLookedAt([&] { mInsertChild.execute(parent, id); });
    const NodeKey added = findChild(parent, id, found);
    if (!found) throw StoreError("persist: store " + path() + " did not keep child " + std::to_string(id));
    return added;
}

bool SqliteSession::hasAttribute(NodeKey node, std::int32_t id) {
    if (node == kMissingNode) return false;
    return guarded([&] {
        SqliteStatement::Run run = mSelectAttribute.run(node, id);
        if (!run.next()) throw noNodeWithKey(node);
        return !run.isNull(2);
    });
}

SqliteSession::Parts SqliteSession::read(NodeKey node, std::int32_t id, const KindDescription& kind) {
    if (node == kMissingNode) throw noAttribute(kMissingNodeName, id);
    SqliteStatement::Run run = mSelectAttribute.run(node, id);
    if (!run.next()) throw noNodeWithKey(node);
    const std::string where = nodeName(run.integer(1) != 0, static_cast<std::int32_t>(run.integer(0)));
    if (run.isNull(2)) throw noAttribute(where, id);
    const std::string stored = run.text(2);
    if (stored != kind.column) throw otherKind(where, id, describedKind(stored), kind.described);
    // The schema's checks hold for rows this program writes; a file changed by other hands
    // may hold any type in any column.
    const auto refuse = [&](const char* part, const std::string& problem) {
        return unfitPart(where, id, kind.described, std::string(part) + ' ' + problem);
    };
    const auto integer = [&](int column, const char* part, std::int64_t least, std::int64_t most) {
        if (!run.isInteger(column)) throw refuse(part, std::string("is ") + run.typeName(column));
        const std::int64_t value = run.integer(column);
        if (value < least || value > most)
            throw refuse(part,
                         std::to_string(value) + " is beyond " + std::to_string(least) + ".." + std::to_string(most));
        return value;
    };
    Parts parts{};
    if (kind.hasText) {
        if (!run.isText(3)) throw refuse("text", std::string("is ") + run.typeName(3));
        parts.text = run.text(3);
    }
    if (kind.hasNumber) parts.number = integer(4, "number", kind.leastNumber, kind.mostNumber);
    if (kind.hasTypeCode) parts.typeCode = integer(5, "type code", kInt32Least, kInt32Most);
    return parts;
}

RemAttributeValue SqliteSession::getRecord(NodeKey node, std::int32_t id) {
    Parts parts = guarded([&] { return read(node, id, kKinds[kRecordIndex]); });
    return RemAttributeValue::stored(static_cast<std::int32_t>(parts.typeCode), static_cast<std::int32_t>(parts.number),
                                     std::move(parts.text));
}

bool SqliteSession::getBool(NodeKey node, std::int32_t id) {
    return guarded([&] { return read(node, id, kKinds[kFlagIndex]); }).number != 0;
}

std::string SqliteSession::getString(NodeKey node, std::int32_t id) {
    return guarded([&] { return read(node, id, kKinds[kTextIndex]); }).text;
}

void SqliteSession::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    writeLookedAt([&] { writeAttribute(node, id, kKindRecord, record.mText, record.mEnumValue, record.mValueType); });
}

void SqliteSession::setString(NodeKey node, std::int32_t id, const std::string& text) {
    writeLookedAt([&] { writeAttribute(node, id, kKindText, text, nullptr, nullptr); });
}

void SqliteSession::setBool(NodeKey node, std::int32_t id, bool flag) {
    writeLookedAt([&] { writeAttribute(node, id, kKindFlag, nullptr, flag ? 1 : 0, nullptr); });
}

void SqliteSession::beginTransaction() {
    mBegin.execute();
    try {
        lookAgain();
    } catch (...) {
        mRollback.execute();
        throw;
    }
}

void SqliteSession::beginReadTransaction() {
    beginGuard();
    try {
        mBeginRead.execute();
    } catch (...) {
        endGuard(false);
        throw;
    }
}

void SqliteSession::commitTransaction() {
    commitLookedAt();
    endGuard(true);
}

void SqliteSession::rollbackTransaction() noexcept {
    try {
        mRollback.execute();
    } catch (const StoreError&) {
        // Nothing was open, or the connection already rolled back on a failure.
    }
    endGuard(false);
}

}  // namespace kez::ctlrsvc::persistlib
