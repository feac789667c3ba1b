// The statements the SQLite store prepares on its connection, word for word: one definition,
// which the store and the benchmarks' floor both prepare. Constants only; any thread.
#pragma once

namespace kez::ctlrsvc::persistlib::sqlitestatements {

// ?1 parent key, ?2 child id: the child's key.
inline constexpr const char* kSelectChild = "SELECT key FROM nodes WHERE parent = ?1 AND id = ?2";
inline constexpr const char* kInsertChild = "INSERT OR IGNORE INTO nodes (parent, id) VALUES (?1, ?2)";
// ?1 node key, ?2 attribute id: the node's id, whether it is the root, and the attribute's
// kind, text, number and type code (all null for an absent attribute); no row for no node.
inline constexpr const char* kSelectAttribute =
    "SELECT n.id, n.parent IS NULL, a.kind, a.text, a.number, a.type_code FROM nodes AS n "
    "LEFT JOIN attributes AS a ON a.node = n.key AND a.id = ?2 WHERE n.key = ?1";
// ?1 node key, ?2 attribute id, ?3 kind, ?4 text, ?5 number, ?6 type code. An attribute
// there already is changed in place, its key and the key's index untouched.
inline constexpr const char* kWriteAttribute =
    "INSERT INTO attributes (node, id, kind, text, number, type_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT (node, id) DO UPDATE SET kind = excluded.kind, text = excluded.text, number = excluded.number, "
    "type_code = excluded.type_code";
// A write takes the write lock at once, so that it never fails half way for want of it.
inline constexpr const char* kBeginWrite = "BEGIN IMMEDIATE";
inline constexpr const char* kBeginRead = "BEGIN";
inline constexpr const char* kCommit = "COMMIT";
inline constexpr const char* kRollback = "ROLLBACK";
// What marks the file as a store of this schema: the schema cookie, version and application
// id, each read by a pragma of its own (a pragma read as a table is parsed anew each time).
inline constexpr const char* kSelectSchemaCookie = "PRAGMA schema_version";
inline constexpr const char* kSelectSchemaVersion = "PRAGMA user_version";
inline constexpr const char* kSelectApplicationId = "PRAGMA application_id";

// How the kind column names the kinds of attribute.
inline constexpr const char* kKindText = "text";
inline constexpr const char* kKindFlag = "flag";
inline constexpr const char* kKindRecord = "record";

}  // namespace kez::ctlrsvc::persistlib::sqlitestatements
