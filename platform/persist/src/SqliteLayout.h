// The tables each schema version of a settings store holds, as the SQL that makes them:
// what a version makes, how its b-trees are read in order, and how a store of the
// older version changes over to the newest. Built once on first use, read-only afterwards; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kez::ctlrsvc::persistlib::sqlitelayout {

struct Layout {
    std::string schema;  // makes the tables and the root node in a database that holds nothing
    // For each table and index, a query that gives its keys in the order its b-tree keeps
    // them, reading every page of it but none that holds only the rest of a long text.
    std::vector<std::string> keysInTreeOrder;
    // For each index, a query that gives how many of its entries and its table's rows do
    // not match one another.
    std::vector<std::string> unmatched;
};

// Every object of a database's schema as SQLite lists it, a row each, "type|name|table|sql",
// in the order a store's check compares them.
inline constexpr const char* kListSchema =
    "SELECT type || '|' || name || '|' || tbl_name || '|' || coalesce(sql, '') FROM sqlite_schema ORDER BY 1";

// The layout of a schema version from sqliteschema::kOldestVersion to kVersion, or null.
const Layout* layoutOf(std::int64_t version);

// Run in a write transaction on a store of an older version: keeps the same nodes and
// attributes in the newest version's tables, adds what the newer versions keep, and marks
// the store with the newest version.
std::string changeOverToNewest(std::int64_t version);

}  // namespace kez::ctlrsvc::persistlib::sqlitelayout
