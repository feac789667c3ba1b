// A connection of the benchmarks' own to a settings store file, running the statements the
// SQLite store prepares for reading and writing an attribute (persist/src/SqliteStatements.h),
// directly through SQLite's C interface: the floor of the store's get and set. Set up by the
// rules the store's connections follow (persist/src/SqliteSetUp.h: write-ahead log, synced
// on every commit, folded alike, the same wait for another process's lock, the same
// pragmas). One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "persist/src/SqliteSetUp.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cs2bench {

class RawSqlite {
public:
    explicit RawSqlite(const std::string& path);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // The key of node 134 under node 171 under the root.
    std::int64_t settingsNodeKey();
    // The text column of attribute id of node (empty for none).
    std::string selectText(std::int64_t node, std::int32_t id);
    // Stores text as attribute id of node, committed and synchronised before it returns.
    void upsertText(std::int64_t node, std::int32_t id, const std::string& text);

private:
    sqlite3_stmt* prepare(const char* sql);
    // The first column of the first row that fixed SQL answers ("" for none).
    std::string queryValue(const char* sql);
    void check(int code, const char* doing) const;

    sqlite3* mHandle = nullptr;
    kez::ctlrsvc::persistlib::sqlitesetup::LockWait mLockWait;
    sqlite3_stmt* mSelectChild = nullptr;
    sqlite3_stmt* mSelectAttribute = nullptr;
    sqlite3_stmt* mWriteAttribute = nullptr;
};

}  // namespace cs2bench
