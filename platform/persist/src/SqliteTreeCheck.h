// What every opening of a settings store checks of its b-trees, after its schema: what its
// lookups and writes rely on, read at a cost that does not grow with the texts it holds.
// The full check of every page is SqliteSchema's checkPages. Used by SqliteBackend while it
// opens a store, on the connection it owns.
#pragma once

#include "persist/src/SqliteConnection.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

// Raises StoreError when a page of the store's tables or indexes is damaged, when their
// keys are not whole numbers in ascending order as each b-tree keeps them, or when an
// index and its table do not match. Reads each page of the tables and indexes once, but
// none that holds only the rest of a long text. Call on a store checkStore accepted.
void checkTrees(SqliteConnection& connection);

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
