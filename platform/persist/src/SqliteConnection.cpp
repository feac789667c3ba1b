#include "persist/src/SqliteConnection.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "persist/StoreError.h"
#include "persist/src/SqliteFileAccess.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteSetUp.h"
#include "persist/src/SqliteStatement.h"
#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib {

namespace {

struct Failure {
    int code;  // a primary result code
    const char* meaning;
};

constexpr const char* kCannotBeWritten =
    "cannot be written: writing needs write permission on the file, on the log and index beside it (-wal, -shm) "
    "and on its directory";

// What a failure means to the person running the program, by SQLite's primary code.
constexpr Failure kFailures[] = {
    {SQLITE_BUSY, kLockedByAnother},
    {SQLITE_LOCKED, kLockedByAnother},
    // SQLite gave up waiting for another program's lock on the log's index on its own.
    {SQLITE_PROTOCOL, kLockedByAnother},
    {SQLITE_NOTADB, "is not a settings store: it is not an SQLite database"},
    {SQLITE_CORRUPT, "is damaged"},
    {SQLITE_CANTOPEN, "cannot be opened"},
    {SQLITE_READONLY, kCannotBeWritten},
    {SQLITE_PERM, kCannotBeWritten},
    {SQLITE_FULL, "cannot grow: the disk is full"},
    {SQLITE_IOERR, "cannot be read or written"},
};

constexpr const char* kCannotBeRead = " cannot be read: ";
constexpr const char* kCannotBeWrittenFor = " cannot be written: ";

constexpr int kRetryMilliseconds = 5;

// The meaning of code, or null for a failure that only the SQL and SQLite's words explain.
const char* meaningOf(int code) {
    for (const Failure& failure : kFailures)
        if (failure.code == (code & 0xff)) return failure.meaning;
    return nullptr;
}

// The failures that a missing permission or a read-only mount may explain.
constexpr int kAccessFailures[] = {SQLITE_CANTOPEN, SQLITE_READONLY, SQLITE_PERM};

bool isAccessFailure(int code) {
    for (const int failure : kAccessFailures)
        if (failure == (code & 0xff)) return true;
    return false;
}

constexpr int kOpenFlags[] = {SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                              SQLITE_OPEN_READWRITE, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE};

// Bytes a URI's path keeps as they are; every other byte is written %HH.
constexpr const char* kUriPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-._~";
constexpr char kHexDigits[] = "0123456789ABCDEF";
// What a connection that only reads asks of SQLite, by access. Reading maps the log's index
// read-only: where no program that may write has it open, SQLite builds the index from the
// log in the connection's own memory instead of rebuilding the file. Reading unlocked takes
// the file as one nobody changes: no lock, no log looked for or made, the file's header
// saying it is kept with one notwithstanding.
constexpr const char* kReadingParameters[] = {"?readonly_shm=1", "?immutable=1"};

bool onlyReads(SqliteConnection::Access access) {
    return access == SqliteConnection::Access::Reading || access == SqliteConnection::Access::ReadingUnlocked;
}

// The name SQLite opens for access: file itself, or for reading the URI of file with the
// parameters of its access.
std::string nameToOpen(const std::string& file, SqliteConnection::Access access) {
    if (!onlyReads(access)) return file;
    // "file:" with a path, or "file://" before an absolute one: no authority in either.
    std::string uri = !file.empty() && file.front() == '/' ? "file://" : "file:";
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\0' && std::strchr(kUriPlain, c) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += kHexDigits[byte >> 4];
            uri += kHexDigits[byte & 0xf];
        }
    }
    return uri + kReadingParameters[static_cast<int>(access)];
}

// What a person can do about a file that cannot be opened.
std::string adviceFor(int code, SqliteConnection::Access access) {
    if ((code & 0xff) != SQLITE_CANTOPEN) return {};
    return onlyReads(access)
               ? ": reading needs read permission on the file and on the log and index beside it"
               : ": its directory must exist, and writing needs write permission on the file and its directory";
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& file, Access access, std::string shownAs)
    : mPath(shownAs.empty() ? file : std::move(shownAs)),
      mInPlace(file == plainFileName(mPath)),
      mAccess(access),
      mWatch(mPath),
      mVfs(mWatch) {
    if (access == Access::Creating) {
        refuseOthersFiles(file, mPath);
        makeStoreFile(file);
    }
    const int flags = SQLITE_OPEN_NOMUTEX | kOpenFlags[static_cast<int>(access)];
    const int opened = sqlite3_open_v2(nameToOpen(file, access).c_str(), &mHandle, flags, mVfs.name());
    if (opened != SQLITE_OK) {
        const int code = mHandle == nullptr ? opened : sqlite3_extended_errcode(mHandle);
        const std::string cause = causeOfFailure();
        std::string message = storeNamed(mPath) + " cannot be opened (" + sqlite3_errstr(code) + ")" +
                              (cause.empty() ? adviceFor(code, access) : ": " + cause);
        sqlite3_close(mHandle);
        throw StoreError(message);
    }
    mWatch.watch(mHandle);
    sqlite3_extended_result_codes(mHandle, 1);
    // The log stays beside the file when the connection closes; only the log hook folds it.
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_handler(mHandle, &LockWatch::busyHandler, &mWatch);
    sqlite3_wal_hook(mHandle, &sqlitesetup::foldLog, nullptr);
    // A store may come from anywhere: its schema's triggers and views get no functions with
    // side effects, and no statement may change the schema's own records.
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    try {
        // Setting the synchronisation reads the file: one that is not a database fails here.
        execute(sqlitesetup::kPragmas);
    } catch (const StoreError&) {
        // No destructor runs for a constructor that raises.
        sqlite3_close_v2(mHandle);
        throw;
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(mHandle); }

void SqliteConnection::execute(const char* sql) {
    const int code = whileIndexIsRebuilt([&] { return sqlite3_exec(mHandle, sql, nullptr, nullptr, nullptr); });
    if (code != SQLITE_OK) raise(code, sql);
}

std::string SqliteConnection::queryValue(const char* sql) {
    SqliteStatement statement(*this, sql);
    SqliteStatement::Run run = statement.run();
    const std::string value = run.next() ? run.text(0) : std::string();
    // To the end: a pragma that changes the file commits only then, and may fail there.
    while (run.next()) {
    }
    return value;
}

std::string SqliteConnection::queryValueWaiting(const char* sql) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sqlitesetup::kBusyTimeoutMilliseconds);
    for (;;) {
        try {
            return queryValue(sql);
        } catch (const StoreLocked&) {
            if (std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
    }
}

std::string SqliteConnection::causeOfFailure() const {
    return mInPlace ? whyNotOpened(mPath, !onlyReads(mAccess)) : std::string();
}

void SqliteConnection::raise(int code, const char* doing) const {
    const std::string said = sqlite3_errmsg(mHandle);
    const std::string named = storeNamed(mPath);
    // Also the log's index that stayed in rebuilding for as long as a lock is waited for.
    if (meaningOf(code) == kLockedByAnother || isIndexBeingRebuilt(code)) {
        const std::string holder = mWatch.holder();
        throw StoreLocked(named + ' ' + kLockedByAnother + (holder.empty() ? " (" + said + ")" : ": " + holder));
    }
    if (isAccessFailure(code)) {
        const std::string cause = causeOfFailure();
        if (!cause.empty())
            throw StoreError(named + (onlyReads(mAccess) ? kCannotBeRead : kCannotBeWrittenFor) + cause + " (" + said +
                             ")");
    }
    if (code == SQLITE_READONLY_ROLLBACK)
        throw StoreNeedsRollback(named + " holds a write that was cut short and must be rolled back");
    if (const char* meaning = meaningOf(code))
        throw StoreError(named + ' ' + meaning + " (" + said + ")" +
                         ((code & 0xff) == SQLITE_CORRUPT ? keptTogether(mPath) : ""));
    throw StoreError(named + " failed at \"" + doing + "\" (" + said + ")");
}

}  // namespace kez::ctlrsvc::persistlib
