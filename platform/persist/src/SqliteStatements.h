// The statements the SQLite store prepares on its connection, word for word: one definition,
// which the store and the benchmarks' floor both prepare. Constants only; any thread.
#pragma once

#include <cstddef>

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
// The id the next change takes: the last one's and one more, never a number SQLite picks at
// random. Past the largest id there can be (a history changed by other hands) it is no
// integer, and the change fails.
inline constexpr const char* kNextChangeId = "SELECT coalesce(max(seq), 0) + 1 FROM history";
// A change whose new value has a text longer than kLongValueLeast bytes has a long value: the
// change after it of the same attribute keeps no copy of that as its old value, but names the
// change (old_from). The table history_long lists the changes to long values by attribute, and
// which change names each (shared_by), so that a short change looks at one small table and
// writes nothing more.
inline constexpr std::size_t kLongValueLeast = 1024;
// ?1 node key, ?2 attribute id: the attribute's newest change to a long value (null for none).
inline constexpr const char* kNewestLongValue = "SELECT max(seq) FROM history_long WHERE node = ?1 AND id = ?2";
// ?1 change, ?2 node key, ?3 attribute id: whether the attribute holds the change's new value.
inline constexpr const char* kHoldsNewValue =
    "SELECT 1 FROM history AS h, attributes AS a WHERE h.seq = ?1 AND a.node = ?2 AND a.id = ?3 "
    "AND h.new_kind IS a.kind AND h.new_number IS a.number AND h.new_type_code IS a.type_code "
    "AND h.new_text = a.text";
// ?1 node key, ?2 attribute id, ?3 change: a change to a long value.
inline constexpr const char* kAddLongValue = "INSERT INTO history_long (node, id, seq) VALUES (?1, ?2, ?3)";
// ?1 the change to a long value, ?2 node key, ?3 attribute id, ?4 the change that names it.
inline constexpr const char* kShareLongValue =
    "UPDATE history_long SET shared_by = ?4 WHERE node = ?2 AND id = ?3 AND seq = ?1";
// The history of a change, written before the change itself in the same transaction: ?1 its
// id, ?2 when (UTC ms), ?3 program, ?4 pid, ?5 uid, ?6 user, ?7 command, ?8 node key, ?9
// attribute id, ?10 kind, ?11 text, ?12 number, ?13 type code of the new value, ?14 the change
// whose new value the old one is, or null; the old one is read from the attribute, its text
// kept only where no change holds it. Inserts nothing where the attribute holds the new value
// already. It inserts one row at most, so that OR FAIL keeps nothing of it either, and SQLite
// keeps no copy of the pages it changes for taking back the statement alone; the id and the
// holder come bound, since a statement that read the history while inserting into it would
// copy what it reads first.
inline constexpr const char* kRecordChange =
    "INSERT OR FAIL INTO history (seq, at_ms, program, pid, uid, user, command, node, id, old_kind, old_text, "
    "old_number, old_type_code, new_kind, new_text, new_number, new_type_code, old_from) "
    "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, a.kind, CASE WHEN ?14 IS NULL THEN a.text END, a.number, "
    "a.type_code, ?10, ?11, ?12, ?13, ?14 "
    "FROM (SELECT 1) LEFT JOIN attributes AS a ON a.node = ?8 AND a.id = ?9 "
    "WHERE a.kind IS NOT ?10 OR a.text IS NOT ?11 OR a.number IS NOT ?12 OR a.type_code IS NOT ?13";
// ?1 now (UTC ms), ?2 how many: of the ?2 oldest changes by seq (the oldest by time too,
// unless the clock went back), those that are both beyond the number the store keeps and
// older than the days it keeps.
#define CS2_PRUNED                                                                          \
    "SELECT seq FROM history WHERE seq IN (SELECT seq FROM history ORDER BY seq LIMIT ?2) " \
    "AND seq <= (SELECT max(seq) FROM history) - (SELECT changes FROM history_bounds) "     \
    "AND at_ms < ?1 - (SELECT days FROM history_bounds) * 86400000"
// Where a change that goes holds the old value of a later one, the later one keeps a copy.
#define CS2_KEEP_SHARED(SCHEMA, GOING, KEPT)                                                                    \
    "UPDATE " SCHEMA "history SET old_text = (SELECT p.new_text FROM " SCHEMA                                   \
    "history AS p WHERE p.seq = history.old_from), old_from = NULL WHERE seq IN (SELECT shared_by FROM " SCHEMA \
    "history_long WHERE shared_by IS NOT NULL AND seq IN (" GOING "))" KEPT
inline constexpr const char* kKeepPrunedValues = CS2_KEEP_SHARED("", CS2_PRUNED, "");
inline constexpr const char* kPruneLongValues = "DELETE FROM history_long WHERE seq IN (" CS2_PRUNED ")";
inline constexpr const char* kPruneHistory = "DELETE FROM history WHERE seq IN (" CS2_PRUNED ")";
#undef CS2_PRUNED
// ?1: where the store's changes up to this one go, those after it keep the values they share.
inline constexpr const char* kKeepValuesPastDropped =
    CS2_KEEP_SHARED("main.", "SELECT seq FROM main.history_long WHERE seq <= ?1", " AND seq > ?1");
#undef CS2_KEEP_SHARED
// ?1 only after this seq, ?2 only at or after this time, ?3 the attribute ids wanted as
// ",446,449," (empty: all), ?4 at most this many (-1: all), ?5 only up to this seq: seq,
// at_ms, program, pid, uid, user, command, node key, node id, attribute id, then kind, text,
// number and type code of the value before and of the value after. Newest first, or oldest
// first, in the order of seq; of the newest schema, or of schema version 3, which kept every
// old value whole.
#define CS2_SELECT_HISTORY(OLD_TEXT, SHARED, ORDER)                                                        \
    "SELECT h.seq, h.at_ms, h.program, h.pid, h.uid, h.user, h.command, h.node, coalesce(n.id, 0), h.id, " \
    "h.old_kind, " OLD_TEXT                                                                                \
    ", h.old_number, h.old_type_code, h.new_kind, h.new_text, "                                            \
    "h.new_number, h.new_type_code FROM history AS h LEFT JOIN nodes AS n ON n.key = h.node " SHARED       \
    "WHERE h.seq > ?1 AND h.seq <= ?5 AND h.at_ms >= ?2 "                                                  \
    "AND (?3 = '' OR instr(?3, ',' || h.id || ',') > 0) ORDER BY h.seq " ORDER " LIMIT ?4"
#define CS2_SHARED_OLD_TEXT "coalesce(h.old_text, o.new_text)"
#define CS2_SHARING "LEFT JOIN history AS o ON o.seq = h.old_from "
inline constexpr const char* kSelectHistoryNewestFirst = CS2_SELECT_HISTORY(CS2_SHARED_OLD_TEXT, CS2_SHARING, "DESC");
inline constexpr const char* kSelectHistoryOldestFirst = CS2_SELECT_HISTORY(CS2_SHARED_OLD_TEXT, CS2_SHARING, "ASC");
inline constexpr const char* kSelectVersion3HistoryNewestFirst = CS2_SELECT_HISTORY("h.old_text", "", "DESC");
inline constexpr const char* kSelectVersion3HistoryOldestFirst = CS2_SELECT_HISTORY("h.old_text", "", "ASC");
#undef CS2_SHARED_OLD_TEXT
#undef CS2_SHARING
#undef CS2_SELECT_HISTORY
// ?1 node key, ?2 attribute id: the attribute's kind, text, number and type code, as stored.
inline constexpr const char* kSelectStored =
    "SELECT kind, text, number, type_code FROM attributes WHERE node = ?1 AND id = ?2";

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
