#include "persist/src/SqliteLayout.h"

#include "persist/StoreHistory.h"
#include "persist/src/SqliteSchema.h"
#include "persist/src/SqliteStatements.h"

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

// Every change of an attribute, in commit order: when (UTC, ms), who made it, which
// attribute, and its value before and after, whole (an absent one all null). seq grows with
// each change (only the oldest are ever pruned, so none is given twice). No index: a change
// writes the table's last page and its attribute's page, and nothing else. Version 3.
constexpr const char* kHistoryOfVersion3 = R"sql(
CREATE TABLE history (
    seq            INTEGER PRIMARY KEY,
    at_ms          INTEGER NOT NULL,
    program        TEXT NOT NULL,
    pid            INTEGER NOT NULL,
    uid            INTEGER NOT NULL,
    user           TEXT NOT NULL,
    command        TEXT NOT NULL,
    node           INTEGER NOT NULL,
    id             INTEGER NOT NULL,
    old_kind       TEXT,
    old_text       TEXT,
    old_number     INTEGER,
    old_type_code  INTEGER,
    new_kind       TEXT NOT NULL,
    new_text       TEXT,
    new_number     INTEGER,
    new_type_code  INTEGER
);
)sql";
// Version 4 keeps the text of an old value that an earlier change holds as its new value (a
// long one: the change before it of the same attribute) only there, and names that change
// (old_from); history_long lists the changes to long values and who names each
// (sqlitestatements::kLongValueLeast), so that a short change writes no page more. Laid out
// tightly, so that the schema stays on the file's first page.
constexpr const char* kHistoryOfVersion4 = R"sql(
CREATE TABLE history (
    seq INTEGER PRIMARY KEY,
    at_ms INTEGER NOT NULL,
    program TEXT NOT NULL,
    pid INTEGER NOT NULL,
    uid INTEGER NOT NULL,
    user TEXT NOT NULL,
    command TEXT NOT NULL,
    node INTEGER NOT NULL,
    id INTEGER NOT NULL,
    old_kind TEXT,
    old_text TEXT,
    old_number INTEGER,
    old_type_code INTEGER,
    new_kind TEXT NOT NULL,
    new_text TEXT,
    new_number INTEGER,
    new_type_code INTEGER,
    old_from INTEGER
);
CREATE TABLE history_long (
    node INTEGER NOT NULL,
    id INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    shared_by INTEGER,
    PRIMARY KEY (node, id, seq)
) WITHOUT ROWID;
)sql";

// The bounds row says how many changes and how many days the store keeps at least.
constexpr const char* kHistoryBounds = R"sql(
CREATE TABLE history_bounds (
    changes INTEGER NOT NULL CHECK (changes >= 0),
    days    INTEGER NOT NULL CHECK (days >= 0)
);
)sql";

std::string historyBounds() {
    return std::string(kHistoryBounds) + "INSERT INTO history_bounds (changes, days) VALUES (" +
           std::to_string(kKeptChanges) + ", " + std::to_string(kKeptDays) + ");\n";
}

std::string historyOfVersion3() { return kHistoryOfVersion3; }

std::string historyOfVersion4() { return kHistoryOfVersion4; }

// Whether column holds a long value's text (measured in bytes, as the store measures it).
std::string isLong(const char* column) {
    return "length(CAST(" + std::string(column) + " AS BLOB)) > " + std::to_string(sqlitestatements::kLongValueLeast);
}

// Version 3's history in version 4's table, every change as it was, except that an old long
// value that the change before it (of the same attribute) holds as its new one is named; then
// the changes to long values listed, with the change after each where that names it.
std::string historyOfVersion3InVersion4() {
    const std::string shared = "(" + isLong("p_text") +
                               " AND p_kind IS old_kind AND p_text = old_text AND p_number IS old_number "
                               "AND p_type_code IS old_type_code)";
    return "ALTER TABLE history RENAME TO history_before;" + historyOfVersion4() +
           "INSERT INTO history (seq, at_ms, program, pid, uid, user, command, node, id, old_kind, old_text, "
           "old_number, old_type_code, new_kind, new_text, new_number, new_type_code, old_from) "
           "SELECT seq, at_ms, program, pid, uid, user, command, node, id, old_kind, CASE WHEN " +
           shared +
           " THEN NULL ELSE old_text END, old_number, old_type_code, new_kind, new_text, new_number, new_type_code, "
           "CASE WHEN " +
           shared +
           " THEN p_seq END FROM (SELECT *, lag(seq) OVER w AS p_seq, lag(new_kind) OVER w AS p_kind, "
           "lag(new_text) OVER w AS p_text, lag(new_number) OVER w AS p_number, lag(new_type_code) OVER w AS "
           "p_type_code FROM history_before WINDOW w AS (PARTITION BY node, id ORDER BY seq)) ORDER BY seq; "
           "INSERT INTO history_long (node, id, seq, shared_by) SELECT node, id, seq, CASE WHEN n_old_from = seq "
           "THEN n_seq END FROM (SELECT node, id, seq, new_text, lead(seq) OVER w AS n_seq, lead(old_from) OVER w "
           "AS n_old_from FROM history WINDOW w AS (PARTITION BY node, id ORDER BY seq)) WHERE " +
           isLong("new_text") + "; DROP TABLE history_before;";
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
    // all of the row, a long text too; version 2 looks the key up in an index that holds it
    // alone; version 3 adds the history, which no lookup of a value goes through, so that
    // opening does not read it (the full check does); version 4 keeps a long old value once.
    static const std::string unmatchedNodes =
        unmatched("nodes", "sqlite_autoindex_nodes_1", "key", "t.parent IS i.parent AND t.id IS i.id");
    static const std::string unmatchedAttributes =
        unmatched("attributes", "sqlite_autoindex_attributes_1", "rowid", "t.node IS i.node AND t.id IS i.id");
    static const Layout layouts[] = {
        {kNodes + attributes("PRIMARY KEY (node, id)", " WITHOUT ROWID"),
         {kNodesByKey, kNodesByParent, kAttributesByKey},
         {unmatchedNodes}},
        {kNodes + attributes("UNIQUE (node, id)", ""),
         {kNodesByKey, kNodesByParent, kAttributesByRow, kAttributesByIndex},
         {unmatchedNodes, unmatchedAttributes}},
        {kNodes + attributes("UNIQUE (node, id)", "") + historyOfVersion3() + historyBounds(),
         {kNodesByKey, kNodesByParent, kAttributesByRow, kAttributesByIndex},
         {unmatchedNodes, unmatchedAttributes}},
        {kNodes + attributes("UNIQUE (node, id)", "") + historyOfVersion4() + historyBounds(),
         {kNodesByKey, kNodesByParent, kAttributesByRow, kAttributesByIndex},
         {unmatchedNodes, unmatchedAttributes}},
    };
    static_assert(sizeof layouts / sizeof layouts[0] == sqliteschema::kVersion - sqliteschema::kOldestVersion + 1);
    if (version < sqliteschema::kOldestVersion || version > sqliteschema::kVersion) return nullptr;
    return &layouts[version - sqliteschema::kOldestVersion];
}

std::string changeOverToNewest(std::int64_t version) {
    // Each step changes a store of one version over to the next.
    static const std::string steps[] = {
        "ALTER TABLE attributes RENAME TO attributes_before; " + attributes("UNIQUE (node, id)", "") +
            "INSERT INTO attributes (node, id, kind, text, number, type_code) "
            "SELECT node, id, kind, text, number, type_code FROM attributes_before; "
            "DROP TABLE attributes_before;",
        historyOfVersion3() + historyBounds(),
        historyOfVersion3InVersion4(),
    };
    static_assert(sizeof steps / sizeof steps[0] == sqliteschema::kVersion - sqliteschema::kOldestVersion);
    std::string sql;
    for (std::int64_t from = version; from < sqliteschema::kVersion; ++from)
        sql += steps[from - sqliteschema::kOldestVersion];
    return sql + "PRAGMA user_version = " + std::to_string(sqliteschema::kVersion) + ";";
}

}  // namespace kez::ctlrsvc::persistlib::sqlitelayout
