// The layout of a settings store file and how a file is recognised as one: SQLite's
// application id marks it, user_version numbers its schema. Used by SqliteBackend while it
// opens a store, before any other use of the connection.
#pragma once

#include <cstdint>

#include "persist/src/SqliteConnection.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

// "CS2R": marks a file as a settings store.
constexpr std::int32_t kApplicationId = 0x43533252;
constexpr std::int32_t kVersion = 1;
// The root node's key: the schema makes the root as node 1.
constexpr std::int64_t kRootKey = 1;

// Accepts a store of this schema (false), or begins a transaction on a database that
// holds nothing (an empty file is one) and lays the schema out in it (true: the caller
// fills the store and calls finishCreation). Anything else raises StoreError, and nothing
// has then been written.
bool openOrBeginCreation(SqliteConnection& connection);

// Whether the database holds nothing at all yet (an empty file does not).
bool holdsNothing(SqliteConnection& connection);

// Raises StoreError unless the database is a store of this schema: its marks, its version,
// and exactly the tables, columns and indexes this program makes (no trigger, no view).
void checkStore(SqliteConnection& connection);

// Raises StoreError when a page, a key order or an index of the file is damaged. Reads the
// whole file.
void checkPages(SqliteConnection& connection);

// Marks the store with its application id and schema version and commits its creation.
void finishCreation(SqliteConnection& connection);

// Puts a store that has a write-ahead log back to a rollback journal (which leaves no file
// beside it between writes, and lets readers read with read permission alone); raises when
// that cannot be done.
void useRollbackJournal(SqliteConnection& connection);

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
