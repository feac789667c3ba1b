#include "persist/src/SqliteSchema.h"

#include <string>
#include <vector>

#include "persist/StoreError.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteStatement.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

namespace {

// Nodes form a tree under the root; an attribute keeps its kind and all its parts, and the
// checks refuse a row that is not one whole text, flag or value record.
constexpr const char* kSchema = R"sql(
CREATE TABLE nodes (
    key    INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES nodes (key),
    id     INTEGER NOT NULL,
    UNIQUE (parent, id)
);
INSERT INTO nodes (key, parent, id) VALUES (1, NULL, 0);
CREATE TABLE attributes (
    node      INTEGER NOT NULL REFERENCES nodes (key),
    id        INTEGER NOT NULL,
    kind      TEXT NOT NULL,
    text      TEXT,
    number    INTEGER,
    type_code INTEGER,
    PRIMARY KEY (node, id),
    CHECK (CASE kind
        WHEN 'text' THEN text IS NOT NULL AND number IS NULL AND type_code IS NULL
        WHEN 'flag' THEN number IN (0, 1) AND text IS NULL AND type_code IS NULL
        WHEN 'record' THEN text IS NOT NULL AND number IS NOT NULL AND type_code IS NOT NULL
        ELSE 0 END)
) WITHOUT ROWID;
)sql";

struct Identity {
    std::int64_t applicationId;
    std::int64_t version;
    std::int64_t objects;  // tables, indexes and the like: none in an empty database
};

// Read in one statement, so in one snapshot: another program may be creating the store at
// this moment. A file that is not an SQLite database fails here, with nothing written to it.
Identity identityOf(SqliteConnection& connection) {
    SqliteStatement statement(connection,
                              "SELECT (SELECT application_id FROM pragma_application_id), "
                              "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
    SqliteStatement::Run run = statement.run();
    run.next();
    return Identity{run.integer(0), run.integer(1), run.integer(2)};
}

// Every object of a database's schema as SQLite keeps it: type, name, table and SQL.
constexpr const char* kListSchema =
    "SELECT type || '|' || name || '|' || tbl_name || '|' || coalesce(sql, '') FROM sqlite_schema ORDER BY 1";

std::vector<std::string> schemaOf(SqliteConnection& connection) {
    SqliteStatement statement(connection, kListSchema);
    std::vector<std::string> objects;
    for (SqliteStatement::Run run = statement.run(); run.next();) objects.push_back(run.text(0));
    return objects;
}

// The schema exactly as this program lays it out, no table, column, trigger or view more.
const std::vector<std::string>& ownSchema() {
    static const std::vector<std::string> objects = [] {
        SqliteConnection scratch(":memory:", SqliteConnection::Access::Creating);
        scratch.execute(kSchema);
        return schemaOf(scratch);
    }();
    return objects;
}

[[noreturn]] void refuse(const SqliteConnection& connection, const std::string& why) {
    throw StoreError(storeNamed(connection.path()) + ' ' + why);
}

// A store of this schema, or StoreError.
void acceptExisting(SqliteConnection& connection, const Identity& identity) {
    if (identity.version != kVersion)
        refuse(connection, "has schema version " + std::to_string(identity.version) + "; this program reads version " +
                               std::to_string(kVersion));
    if (schemaOf(connection) != ownSchema())
        refuse(connection, "is not a settings store: its tables are not those this program makes");
}

bool isStore(const Identity& identity) { return identity.applicationId == kApplicationId; }

bool isEmpty(const Identity& identity) { return identity.objects == 0 && identity.version == 0; }

[[noreturn]] void refuseForeign(const SqliteConnection& connection) {
    refuse(connection, "is not a settings store: it is an SQLite database of another program");
}

}  // namespace

bool holdsNothing(SqliteConnection& connection) {
    const Identity identity = identityOf(connection);
    return !isStore(identity) && isEmpty(identity);
}

void checkStore(SqliteConnection& connection) {
    const Identity identity = identityOf(connection);
    if (!isStore(identity)) refuseForeign(connection);
    acceptExisting(connection, identity);
}

void checkPages(SqliteConnection& connection) {
    const std::string verdict = connection.queryValue("PRAGMA integrity_check(1)");
    if (verdict != "ok") refuse(connection, "is damaged (" + verdict + ")");
}

bool openOrBeginCreation(SqliteConnection& connection) {
    Identity identity = identityOf(connection);
    if (isStore(identity)) {
        acceptExisting(connection, identity);
        return false;
    }
    if (!isEmpty(identity)) refuseForeign(connection);
    // Empty: another program may be creating the store at this moment, so look again
    // under the write lock. Closing the connection rolls back whatever is left open.
    connection.execute("BEGIN IMMEDIATE");
    identity = identityOf(connection);
    if (isStore(identity)) {
        connection.execute("COMMIT");
        acceptExisting(connection, identity);
        return false;
    }
    if (!isEmpty(identity)) refuseForeign(connection);
    connection.execute(kSchema);
    return true;
}

void finishCreation(SqliteConnection& connection) {
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kVersion) + "; COMMIT";
    connection.execute(marks.c_str());
}

void useRollbackJournal(SqliteConnection& connection) {
    const std::string mode = connection.queryValueWaiting("PRAGMA journal_mode = DELETE");
    if (mode != "delete") refuse(connection, "cannot use a rollback journal (journal mode stays " + mode + ")");
}

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
