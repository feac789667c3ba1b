/*
 * Keeps one connection and three prepared statements that its methods reuse: each call binds,
 * steps and resets. settingsNodeKey walks down to the node whose key selectText and upsertText
 * then take. SQLite failures that go through check become std::runtime_error.
 */
#include "RawSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

#include "persist/src/SqliteSetUp.h"
#include "persist/src/SqliteStatements.h"

namespace cs2bench {

namespace {

namespace setup = kez::ctlrsvc::persistlib::sqlitesetup;
namespace statements = kez::ctlrsvc::persistlib::sqlitestatements;

// The walk to the settings node starts at this key and goes to child 171, then to that node's
// child 134.
constexpr std::int64_t kRootKey = 1;
constexpr std::int32_t kSettingsPath[] = {171, 134};

// Binds the values in order to statement, from parameter 1.
void bindAll(sqlite3_stmt* statement, std::int64_t node, std::int32_t id) {
    sqlite3_bind_int64(statement, 1, node);
    sqlite3_bind_int(statement, 2, id);
}

}  // namespace

RawSqlite::RawSqlite(const std::string& path) {
    // As the store opens an existing file for writing, which its get reads through too.
    check(sqlite3_open_v2(path.c_str(), &mHandle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), "open");
    // Closing the last connection would otherwise checkpoint the log and add that work to the
    // close.
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite keeps the address of mLockWait, so this object must stay where it is while the
    // connection is open.
    sqlite3_busy_handler(mHandle, &setup::waitForLock, &mLockWait);
    // SQLite's automatic checkpoint uses the same single hook, so this one takes its place.
    sqlite3_wal_hook(mHandle, &setup::foldLog, nullptr);
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    check(sqlite3_exec(mHandle, setup::kPragmas, nullptr, nullptr, nullptr), setup::kPragmas);
    // The answer is compared because a statement can run without error and still leave another
    // mode in force.
    if (queryValue(setup::kUseLog) != setup::kLogMode)
        throw std::runtime_error("bench: the store keeps no write-ahead log");
    mSelectChild = prepare(statements::kSelectChild);
    mSelectAttribute = prepare(statements::kSelectAttribute);
    mWriteAttribute = prepare(statements::kWriteAttribute);
}

RawSqlite::~RawSqlite() {
    // Statements go before the connection: with one left, sqlite3_close_v2 would put off the real
    // close.
    sqlite3_finalize(mSelectChild);
    sqlite3_finalize(mSelectAttribute);
    sqlite3_finalize(mWriteAttribute);
    sqlite3_close_v2(mHandle);
}

sqlite3_stmt* RawSqlite::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(mHandle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), sql);
    return statement;
}

std::string RawSqlite::queryValue(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(mHandle, sql, -1, &statement, nullptr), sql);
    const int step = sqlite3_step(statement);
    const unsigned char* column = step == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
    // Copied before sqlite3_finalize frees the column's text. No row and a NULL column both give
    // an empty string.
    const std::string value = column != nullptr ? reinterpret_cast<const char*>(column) : "";
    sqlite3_finalize(statement);
    // Checked only after the statement is finalized, so that a failure does not leak it.
    check(step, sql);
    return value;
}

void RawSqlite::check(int code, const char* doing) const {
    // A step reports success as SQLITE_ROW or SQLITE_DONE, never as SQLITE_OK, so all three pass.
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw std::runtime_error(std::string("bench: sqlite ") + doing + ": " + sqlite3_errmsg(mHandle));
}

std::int64_t RawSqlite::settingsNodeKey() {
    std::int64_t key = kRootKey;
    for (const std::int32_t id : kSettingsPath) {
        bindAll(mSelectChild, key, id);
        const int step = sqlite3_step(mSelectChild);
        check(step, statements::kSelectChild);
        if (step != SQLITE_ROW) throw std::runtime_error("bench: the store has no settings node");
        key = sqlite3_column_int64(mSelectChild, 0);
        // Parameters cannot be bound again until the statement is reset, so the next round depends
        // on this; the key has been read out by then.
        sqlite3_reset(mSelectChild);
    }
    return key;
}

std::string RawSqlite::selectText(std::int64_t node, std::int32_t id) {
    bindAll(mSelectAttribute, node, id);
    const int step = sqlite3_step(mSelectAttribute);
    check(step, statements::kSelectAttribute);
    std::string text;
    if (step == SQLITE_ROW) {
        // Result columns count from 0, unlike parameters, so 3 is the fourth. Its byte length is
        // asked for after the text, and keeps any embedded zero bytes.
        const unsigned char* column = sqlite3_column_text(mSelectAttribute, 3);
        if (column != nullptr)
            text.assign(reinterpret_cast<const char*>(column),
                        static_cast<std::size_t>(sqlite3_column_bytes(mSelectAttribute, 3)));
    }
    sqlite3_reset(mSelectAttribute);
    return text;
}

void RawSqlite::upsertText(std::int64_t node, std::int32_t id, const std::string& text) {
    bindAll(mWriteAttribute, node, id);
    sqlite3_bind_text(mWriteAttribute, 3, statements::kKindText, -1, SQLITE_STATIC);
    // SQLITE_STATIC makes SQLite read text in place without a copy. That holds because the step
    // runs before this call returns, and the next call binds anew before stepping.
    sqlite3_bind_text(mWriteAttribute, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_null(mWriteAttribute, 5);
    sqlite3_bind_null(mWriteAttribute, 6);
    const int step = sqlite3_step(mWriteAttribute);
    // Reset before the check, so that a failed write leaves the statement ready for the next call.
    sqlite3_reset(mWriteAttribute);
    check(step, statements::kWriteAttribute);
}

}  // namespace cs2bench
