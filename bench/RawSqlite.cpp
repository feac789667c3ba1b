#include "RawSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace cs2bench {

namespace {

// The statements the SQLite store prepares, word for word.
constexpr const char* kSelectChild = "SELECT key FROM nodes WHERE parent = ?1 AND id = ?2";
constexpr const char* kSelectAttribute =
    "SELECT n.id, n.parent IS NULL, a.kind, a.text, a.number, a.type_code FROM nodes AS n "
    "LEFT JOIN attributes AS a ON a.node = n.key AND a.id = ?2 WHERE n.key = ?1";
constexpr const char* kWriteAttribute =
    "INSERT OR REPLACE INTO attributes (node, id, kind, text, number, type_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kSetUp = "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; PRAGMA journal_mode = WAL";
constexpr const char* kTextKind = "text";
constexpr std::int64_t kRootKey = 1;
constexpr int kBusyTimeoutMilliseconds = 10000;
constexpr std::int32_t kSettingsPath[] = {171, 134};

// Binds the values in order to statement, from parameter 1.
void bindAll(sqlite3_stmt* statement, std::int64_t node, std::int32_t id) {
    sqlite3_bind_int64(statement, 1, node);
    sqlite3_bind_int(statement, 2, id);
}

}  // namespace

RawSqlite::RawSqlite(const std::string& path) {
    check(sqlite3_open_v2(path.c_str(), &mHandle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), "open");
    sqlite3_busy_timeout(mHandle, kBusyTimeoutMilliseconds);
    check(sqlite3_exec(mHandle, kSetUp, nullptr, nullptr, nullptr), kSetUp);
    mSelectChild = prepare(kSelectChild);
    mSelectAttribute = prepare(kSelectAttribute);
    mWriteAttribute = prepare(kWriteAttribute);
}

RawSqlite::~RawSqlite() {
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

void RawSqlite::check(int code, const char* doing) const {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw std::runtime_error(std::string("bench: sqlite ") + doing + ": " + sqlite3_errmsg(mHandle));
}

std::int64_t RawSqlite::settingsNodeKey() {
    std::int64_t key = kRootKey;
    for (const std::int32_t id : kSettingsPath) {
        bindAll(mSelectChild, key, id);
        const int step = sqlite3_step(mSelectChild);
        check(step, kSelectChild);
        if (step != SQLITE_ROW) throw std::runtime_error("bench: the store has no settings node");
        key = sqlite3_column_int64(mSelectChild, 0);
        sqlite3_reset(mSelectChild);
    }
    return key;
}

std::string RawSqlite::selectText(std::int64_t node, std::int32_t id) {
    bindAll(mSelectAttribute, node, id);
    const int step = sqlite3_step(mSelectAttribute);
    check(step, kSelectAttribute);
    std::string text;
    if (step == SQLITE_ROW) {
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
    sqlite3_bind_text(mWriteAttribute, 3, kTextKind, -1, SQLITE_STATIC);
    sqlite3_bind_text(mWriteAttribute, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_null(mWriteAttribute, 5);
    sqlite3_bind_null(mWriteAttribute, 6);
    const int step = sqlite3_step(mWriteAttribute);
    sqlite3_reset(mWriteAttribute);
    check(step, kWriteAttribute);
}

}  // namespace cs2bench
