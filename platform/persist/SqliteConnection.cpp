#include "persist/SqliteConnection.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

#include "persist/SqliteStatement.h"
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

namespace {

struct Failure {
    int code;  // a primary result code
    const char* meaning;
};

// What a failure means to the person running the program, by SQLite's primary code.
constexpr Failure kFailures[] = {
    {SQLITE_BUSY, "is locked by another program"},
    {SQLITE_LOCKED, "is locked by another program"},
    {SQLITE_NOTADB, "is not a settings store: it is not an SQLite database"},
    {SQLITE_CORRUPT, "is damaged"},
    {SQLITE_CANTOPEN, "cannot be opened"},
    {SQLITE_READONLY, "cannot be written"},
    {SQLITE_PERM, "cannot be written"},
    {SQLITE_FULL, "cannot grow: the disk is full"},
    {SQLITE_IOERR, "cannot be read or written"},
};

// The meaning of code, or null for a failure that only the SQL and SQLite's words explain.
constexpr int kRetryMilliseconds = 5;

const char* meaningOf(int code) {
    for (const Failure& failure : kFailures)
        if (failure.code == (code & 0xff)) return failure.meaning;
    return nullptr;
}

}  // namespace

SqliteConnection::SqliteConnection(std::string path, bool create) : mPath(std::move(path)) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int opened = sqlite3_open_v2(mPath.c_str(), &mHandle, flags, nullptr);
    if (opened != SQLITE_OK) {
        const int code = mHandle == nullptr ? opened : sqlite3_extended_errcode(mHandle);
        std::string message = "persist: store " + mPath + " cannot be opened (" + sqlite3_errstr(code) + ")";
        sqlite3_close(mHandle);
        throw StoreError(message);
    }
    sqlite3_extended_result_codes(mHandle, 1);
    setCheckpointOnClose(false);
    sqlite3_busy_timeout(mHandle, kBusyTimeoutMilliseconds);
    // A store may come from anywhere: its schema's triggers and views get no functions with
    // side effects, and no statement may change the schema's own records.
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    try {
        // Setting the synchronisation reads the file: one that is not a database fails here.
        execute("PRAGMA trusted_schema = OFF");
        execute("PRAGMA foreign_keys = ON");
        execute("PRAGMA synchronous = FULL");
    } catch (const StoreError&) {
        // No destructor runs for a constructor that raises.
        sqlite3_close_v2(mHandle);
        throw;
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(mHandle); }

void SqliteConnection::execute(const char* sql) {
    const int code = sqlite3_exec(mHandle, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) raise(code, sql);
}

std::string SqliteConnection::queryValue(const char* sql) {
    SqliteStatement statement(*this, sql);
    SqliteStatement::Run run = statement.run();
    return run.next() ? run.text(0) : std::string();
}

std::string SqliteConnection::queryValueWaiting(const char* sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
    for (;;) {
        try {
            return queryValue(sql);
        } catch (const StoreLocked&) {
            if (std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
    }
}

void SqliteConnection::setCheckpointOnClose(bool enabled) {
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

void SqliteConnection::raise(int code, const char* doing) const {
    const std::string said = sqlite3_errmsg(mHandle);
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StoreLocked("persist: store " + mPath + ' ' + meaningOf(code) + " (" + said + ")");
    if (const char* meaning = meaningOf(code))
        throw StoreError("persist: store " + mPath + ' ' + meaning + " (" + said + ")");
    throw StoreError("persist: store " + mPath + " failed at \"" + doing + "\" (" + said + ")");
}

}  // namespace kez::ctlrsvc::persistlib
