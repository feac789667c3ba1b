/*
 * Keeps the settings tree in an SQLite file, as rows of nodes and of attributes, and reaches it
 * through statements built once with the backend. Construction opens or creates the store, fills a
 * new one with the factory settings and then turns to the write-ahead log. Getters go through
 * read, which checks node, presence and kind in one query; setters share one insert-or-replace
 * statement. One mutex guards the connection and its statements for the length of a call, not of a
 * transaction.
 */
#include "persist/SqliteBackend.h"

#include <cstdlib>
#include <filesystem>

#include "persist/SqliteSchema.h"
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// The kinds as the kind column spells them.
constexpr const char* kText = "text";
constexpr const char* kFlag = "flag";
constexpr const char* kRecord = "record";

struct KindDescription {
    const char* column;
    const char* described;
};

constexpr KindDescription kKinds[] = {{kText, kTextKind}, {kFlag, kFlagKind}, {kRecord, kRecordKind}};

const char* describedKind(const std::string& column) {
    for (const KindDescription& kind : kKinds)
        if (column == kind.column) return kind.described;
    return "a value of unknown kind";
}

// The link itself is examined, not its target, so a dangling link counts as existing. The
// connection is then opened without the create flag and fails, rather than making a file where the
// link points.
bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

std::string SqliteBackend::defaultPath() {
    const char* named = std::getenv(kPathVariable);
    return named != nullptr && *named != '\0' ? named : kDefaultFile;
}

SqliteBackend::SqliteBackend(const std::string& path)
    : mConnection(path, !fileExists(path)),
      mCreated(sqliteschema::openOrBeginCreation(mConnection)),
      mSelectChild(mConnection, "SELECT key FROM nodes WHERE parent = ?1 AND id = ?2"),
      mInsertChild(mConnection, "INSERT OR IGNORE INTO nodes (parent, id) VALUES (?1, ?2)"),
      mSelectAttribute(mConnection,
                       "SELECT n.id, n.parent IS NULL, a.kind, a.text, a.number, a.type_code FROM nodes AS n "
                       "LEFT JOIN attributes AS a ON a.node = n.key AND a.id = ?2 WHERE n.key = ?1"),
      mWriteAttribute(mConnection,
                      "INSERT OR REPLACE INTO attributes (node, id, kind, text, number, type_code) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
      mDeleteAttribute(mConnection, "DELETE FROM attributes WHERE node = ?1 AND id = ?2"),
      mBegin(mConnection, "BEGIN IMMEDIATE"),
      mCommit(mConnection, "COMMIT"),
      mRollback(mConnection, "ROLLBACK") {
    // The factory values go in before finishCreation, so a failure while filling leaves the
    // constructor without the creation being finished.
    if (mCreated) {
        fill(factorySettings());
        sqliteschema::finishCreation(mConnection);
    }
    // SQLite cannot switch to write-ahead logging inside a transaction, so this has to follow the
    // end of creation.
    sqliteschema::useWriteAheadLog(mConnection);
}

// Walks from the root, creating nodes on the way as child does; an empty path fills the root
// itself. The calls made here lock mMutex themselves, so it must not be held already.
void SqliteBackend::fill(const FactoryNode& node) {
    NodeKey key = rootKey();
    for (const std::int32_t id : node.path) key = child(key, id);
    for (const FactoryAttribute& attribute : node.attributes) {
        if (const auto* text = std::get_if<std::string>(&attribute.value)) setString(key, attribute.id, *text);
        if (const auto* flag = std::get_if<bool>(&attribute.value)) setBool(key, attribute.id, *flag);
        if (const auto* record = std::get_if<RemAttributeValue>(&attribute.value))
            setRecord(key, attribute.id, *record);
    }
}

NodeKey SqliteBackend::rootKey() { return sqliteschema::kRootKey; }

// The caller holds mMutex. The result means something only when found is true; otherwise it is 0.
NodeKey SqliteBackend::findChild(NodeKey parent, std::int32_t id, bool& found) {
    SqliteStatement::Run run = mSelectChild.run(parent, id);
    found = run.next();
    return found ? run.integer(0) : 0;
}

NodeKey SqliteBackend::child(NodeKey parent, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    bool found = false;
    const NodeKey existing = findChild(parent, id, found);
    if (found) return existing;
    // Another process may add the same child at the same moment; either insert will do.
    mInsertChild.execute(parent, id);
    // INSERT OR IGNORE may add no row, so the key comes from a second lookup and not from the
    // insert.
    const NodeKey added = findChild(parent, id, found);
    if (!found) throw StoreError("persist: store " + path() + " did not keep child " + std::to_string(id));
    return added;
}

bool SqliteBackend::hasAttribute(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    SqliteStatement::Run run = mSelectAttribute.run(node, id);
    // The left join separates two cases: no row means the node does not exist, while a row whose
    // kind is null means the node is there without this attribute.
    if (!run.next()) throw noNodeWithKey(node);
    return !run.isNull(2);
}

// The same row also carries the node's id and whether it is the root, so the errors can name the
// node without another query. Asking for a flag where "text" is stored raises otherKind with both
// kinds described.
SqliteBackend::Parts SqliteBackend::read(NodeKey node, std::int32_t id, const char* kind) {
    std::lock_guard<std::mutex> lock(mMutex);
    SqliteStatement::Run run = mSelectAttribute.run(node, id);
    if (!run.next()) throw noNodeWithKey(node);
    const std::string where = nodeName(run.integer(1) != 0, static_cast<std::int32_t>(run.integer(0)));
    if (run.isNull(2)) throw noAttribute(where, id);
    const std::string stored = run.text(2);
    if (stored != kind) throw otherKind(where, id, describedKind(stored), describedKind(kind));
    return Parts{run.text(3), run.integer(4), run.integer(5)};
}

// Mirrors setRecord: number holds the enumeration value and type_code the value type.
RemAttributeValue SqliteBackend::getRecord(NodeKey node, std::int32_t id) {
    Parts parts = read(node, id, kRecord);
    return RemAttributeValue::stored(static_cast<std::int32_t>(parts.typeCode),
                                     static_cast<std::int32_t>(parts.number), std::move(parts.text));
}

bool SqliteBackend::getBool(NodeKey node, std::int32_t id) { return read(node, id, kFlag).number != 0; }

std::string SqliteBackend::getString(NodeKey node, std::int32_t id) { return read(node, id, kText).text; }

void SqliteBackend::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWriteAttribute.execute(node, id, kRecord, record.mText, record.mEnumValue, record.mValueType);
}

// All six columns are given on each write, so text replacing a flag leaves no old number behind.
void SqliteBackend::setString(NodeKey node, std::int32_t id, const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWriteAttribute.execute(node, id, kText, text, nullptr, nullptr);
}

void SqliteBackend::setBool(NodeKey node, std::int32_t id, bool flag) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWriteAttribute.execute(node, id, kFlag, nullptr, flag ? 1 : 0, nullptr);
}

// Deleting an attribute that is absent, or one of an unknown node, matches no row and passes
// silently, whereas hasAttribute raises for an unknown node.
void SqliteBackend::removeAttribute(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDeleteAttribute.execute(node, id);
}

// IMMEDIATE takes SQLite's write lock at once, so a conflict with another process shows here and
// not at a later write. Transactions do not nest: a second begin raises. The mutex is released on
// return, so writes other threads make through this backend before the commit become part of the
// transaction.
void SqliteBackend::beginTransaction() {
    std::lock_guard<std::mutex> lock(mMutex);
    mBegin.execute();
}

void SqliteBackend::commitTransaction() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCommit.execute();
}

// Only StoreError is absorbed; anything else thrown here would end the process, because the method
// is noexcept.
void SqliteBackend::rollbackTransaction() noexcept {
    std::lock_guard<std::mutex> lock(mMutex);
    try {
        mRollback.execute();
    } catch (const StoreError&) {
        // Nothing was open, or the connection already rolled back on a failure.
    }
}

}  // namespace kez::ctlrsvc::persistlib
