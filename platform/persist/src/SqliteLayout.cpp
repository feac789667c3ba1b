#include "persist/src/SqliteLayout.h"

#include "persist/src/SqliteSchema.h"

namespace kez::ctlrsvc::persistlib::sqlitelayout {

namespace {

// Nodes form a tree under the root.
constexpr const char* kNodes = R"sql(
CREATE TABLE nodes (
    key    INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES nodes (key),
    id     INTEGER NOT NULL,
    UNIQUE (parent, id)
);
INSERT INTO nodes (key, parent, id) VALUES (1, NULL, 0);
)sql";

// An attribute keeps its kind and all its parts, and the checks refuse a row that is not
// one whole text, flag or value record. Its key (node, id) goes between the two texts: the
// table's own key in version 1 (a table WITHOUT ROWID), an index of its own in version 2.
constexpr const char* kAttributesBeforeKey = R"sql(CREATE TABLE attributes (
    node      INTEGER NOT NULL REFERENCES nodes (key),
    id        INTEGER NOT NULL,
    kind      TEXT NOT NULL,
    text      TEXT,
    number    INTEGER,
    type_code INTEGER,
    )sql";
constexpr const char* kAttributesAfterKey = R"sql(,
    CHECK (CASE kind
        WHEN 'text' THEN text IS NOT NULL AND number IS NULL AND type_code IS NULL
        WHEN 'flag' THEN number IN (0, 1) AND text IS NULL AND type_code IS NULL
        WHEN 'record' THEN text IS NOT NULL AND number IS NOT NULL AND type_code IS NOT NULL
        ELSE 0 END)
))sql";

std::string attributes(const char* key, const char* table) {
    return std::string(kAttributesBeforeKey) + key + kAttributesAfterKey + table + ";\n";
}

// A table's keys read without an index come in its own b-tree's order, an index's keys
// read through it (the index holds them all) in the index's order.
constexpr const char* kNodesByKey = "SELECT key FROM nodes NOT INDEXED";
constexpr const char* kNodesByParent = "SELECT parent, id FROM nodes INDEXED BY sqlite_autoindex_nodes_1";
constexpr const char* kAttributesByKey = "SELECT node, id FROM attributes";
constexpr const char* kAttributesByRow = "SELECT rowid FROM attributes NOT INDEXED";
constexpr const char* kAttributesByIndex = "SELECT node, id FROM attributes INDEXED BY sqlite_autoindex_attributes_1";

// Rows and entries counted apart, less twice those that match: every entry of the index
// must name a row of the table that holds its key, and every row must have one.
std::string unmatched(const std::string& table, const std::string& index, const std::string& row,
                      const std::string& key) {
    const std::string throughIndex = " INDEXED BY " + index;
    return "SELECT (SELECT count(*) FROM " + table + " NOT INDEXED) + (SELECT count(*) FROM " + table + throughIndex +
           " WHERE " + row + " IS NOT NULL) - 2 * (SELECT count(*) FROM " + table + " AS i" + throughIndex + " JOIN " +
           table + " AS t NOT INDEXED ON t." + row + " = i." + row + " AND " + key + ")";
}

}  // namespace

const Layout* layoutOf(std::int64_t version) {
    // In version 1 a lookup that passes a row on its way through the attributes' key reads
    // all of the row, a long text too; version 2 looks the key up in an index that holds it alone.
    static const Layout layouts[] = {
        {kNodes + attributes("PRIMARY KEY (node, id)", " WITHOUT ROWID"),
         {kNodesByKey, kNodesByParent, kAttributesByKey},
         {unmatched("nodes", "sqlite_autoindex_nodes_1", "key", "t.parent IS i.parent AND t.id IS i.id")}},
        {kNodes + attributes("UNIQUE (node, id)", ""),
         {kNodesByKey, kNodesByParent, kAttributesByRow, kAttributesByIndex},
         {unmatched("nodes", "sqlite_autoindex_nodes_1", "key", "t.parent IS i.parent AND t.id IS i.id"),
          unmatched("attributes", "sqlite_autoindex_attributes_1", "rowid", "t.node IS i.node AND t.id IS i.id")}},
    };
    static_assert(sizeof layouts / sizeof layouts[0] == sqliteschema::kVersion - sqliteschema::kOldestVersion + 1);
    if (version < sqliteschema::kOldestVersion || version > sqliteschema::kVersion) return nullptr;
    return &layouts[version - sqliteschema::kOldestVersion];
}

const std::string& changeOverToNewest() {
    static const std::string sql = "ALTER TABLE attributes RENAME TO attributes_before; " +
                                   attributes("UNIQUE (node, id)", "") +
                                   "INSERT INTO attributes (node, id, kind, text, number, type_code) "
                                   "SELECT node, id, kind, text, number, type_code FROM attributes_before; "
                                   "DROP TABLE attributes_before; PRAGMA user_version = " +
                                   std::to_string(sqliteschema::kVersion) + ";";
    return sql;
}

}  // namespace kez::ctlrsvc::persistlib::sqlitelayout
