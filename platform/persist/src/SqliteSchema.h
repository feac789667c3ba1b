// The layout of a settings store file and how a file is recognised as one: SQLite's
// application id marks it, user_version numbers its schema. Used by SqliteBackend while it
// opens a store, before any other use of the connection.
#pragma once

#include <cstdint>
#include <string>

#include "persist/src/SqliteConnection.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

// "CS2R": marks a file as a settings store.
constexpr std::int32_t kApplicationId = 0x43533252;
// The schema version this program makes, and the oldest it reads (a write changes a store
// of it over to kVersion).
constexpr std::int32_t kVersion = 4;
constexpr std::int32_t kOldestVersion = 1;
// The root node's key: the schema makes the root as node 1.
constexpr std::int64_t kRootKey = 1;

// What refusals say of a store of a schema version this program does not read.
std::string otherVersion(std::int64_t version);

// Accepts a store of a schema this program reads (false), or begins a transaction on a
// database that holds nothing (an empty file is one) and lays the newest schema out in it
// (true: the caller fills the store and calls finishCreation). Anything else raises
// StoreError, and nothing has then been written.
bool openOrBeginCreation(SqliteConnection& connection);

// Changes a store of an older schema over to the newest in one transaction. Where that fails
// (rows that do not fit the newest tables, a full disk), raises StoreError and leaves the
// store as it was: a writer cannot keep the history in an older schema.
void bringUpToDate(SqliteConnection& connection);

// Whether the database holds nothing at all yet (an empty file does not).
bool holdsNothing(SqliteConnection& connection);

// Raises StoreError unless the database is a store of a schema this program reads: its
// marks, its version, and exactly the tables, columns and indexes that version has (no
// trigger, no view).
void checkStore(SqliteConnection& connection);

// Raises StoreError when any page, key order, index entry or row of the file is damaged, as
// SQLite's full check finds it. Reads the whole file.
void checkPages(SqliteConnection& connection);

// Marks the store with its application id and schema version and commits its creation.
void finishCreation(SqliteConnection& connection);

// Keeps the store with a write-ahead log from now on (a store made or last written with a
// rollback journal changes over); raises when that cannot be done.
void useWriteAheadLog(SqliteConnection& connection);

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
