#include "persist/src/SqliteSchema.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "persist/StoreError.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteLayout.h"
#include "persist/src/SqliteOwnSchemas.h"
#include "persist/src/SqliteSetUp.h"
#include "persist/src/SqliteStatement.h"
#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

namespace {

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

// A new store's pages are 2 KiB, so that a change's two pages in the log (its attribute's and
// its history's, 4,144 bytes with their frame headers) reach the disk as two 4 KiB blocks, not
// three. A store made with other pages keeps them; for a file that has pages already this is
// no change.
constexpr const char* kNewStorePageSize = "PRAGMA page_size = 2048";

// How SQLite's full check heads the findings in the main database.
constexpr const char* kFindingHeading = "*** in database main ***\n";

// Whether the database's schema is exactly the one a version lays out, no table, column,
// trigger or view more.
bool hasOwnSchema(SqliteConnection& connection, std::int64_t version) {
    const sqliteownschemas::OwnSchema& own = sqliteownschemas::ownSchemaOf(version);
    SqliteStatement statement(connection, sqlitelayout::kListSchema);
    std::size_t row = 0;
    for (SqliteStatement::Run run = statement.run(); run.next(); ++row)
        if (row == own.count || run.text(0) != own.rows[row]) return false;
    return row == own.count;
}

[[noreturn]] void refuse(const SqliteConnection& connection, const std::string& why) {
    throw StoreError(storeNamed(connection.path()) + ' ' + why);
}

// A store of this schema, or StoreError.
void acceptExisting(SqliteConnection& connection, const Identity& identity) {
    if (sqlitelayout::layoutOf(identity.version) == nullptr) refuse(connection, otherVersion(identity.version));
    if (!hasOwnSchema(connection, identity.version))
        refuse(connection, "is not a settings store: its tables are not those this program makes");
}

bool isStore(const Identity& identity) { return identity.applicationId == kApplicationId; }

bool isEmpty(const Identity& identity) { return identity.objects == 0 && identity.version == 0; }

[[noreturn]] void refuseForeign(const SqliteConnection& connection) {
    refuse(connection, "is not a settings store: it is an SQLite database of another program");
}

}  // namespace

std::string otherVersion(std::int64_t version) {
    return "has schema version " + std::to_string(version) + "; this program reads versions " +
           std::to_string(kOldestVersion) + " to " + std::to_string(kVersion);
}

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
    std::string verdict = connection.queryValue("PRAGMA integrity_check(1)");
    if (verdict == "ok") return;
    // Without the heading SQLite puts before a finding in one of the database's parts.
    if (verdict.rfind(kFindingHeading, 0) == 0) verdict.erase(0, verdict.find('\n') + 1);
    refuse(connection, "is damaged (" + verdict + ")" + keptTogether(connection.path()));
}

bool openOrBeginCreation(SqliteConnection& connection) {
    Identity identity = identityOf(connection);
    if (isStore(identity)) {
        acceptExisting(connection, identity);
        return false;
    }
    if (!isEmpty(identity)) refuseForeign(connection);
    // Nothing is written yet: not into another user's file, nor beside one of theirs.
    refuseOthersFiles(sqlite3_db_filename(connection.handle(), "main"), connection.path());
    // Empty: another program may be creating the store at this moment, so look again
    // under the write lock. Closing the connection rolls back whatever is left open.
    connection.execute(kNewStorePageSize);
    connection.execute("BEGIN IMMEDIATE");
    identity = identityOf(connection);
    if (isStore(identity)) {
        connection.execute("COMMIT");
        acceptExisting(connection, identity);
        return false;
    }
    if (!isEmpty(identity)) refuseForeign(connection);
    connection.execute(sqlitelayout::layoutOf(kVersion)->schema.c_str());
    return true;
}

void bringUpToDate(SqliteConnection& connection) {
    if (identityOf(connection).version == kVersion) return;
    // Another program may change the store over at this moment: look again under the lock.
    connection.execute("BEGIN IMMEDIATE");
    try {
        const std::int64_t version = identityOf(connection).version;
        if (version != kVersion) connection.execute(sqlitelayout::changeOverToNewest(version).c_str());
        connection.execute("COMMIT");
    } catch (const StoreError& failure) {
        try {
            connection.execute("ROLLBACK");
        } catch (const StoreError&) {
            // The failure rolled the transaction back already.
        }
        refuse(connection, "could not be changed over to schema version " + std::to_string(kVersion) +
                               ", so it is left as it was: " + failure.what());
    }
}

void finishCreation(SqliteConnection& connection) {
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kVersion) + "; COMMIT";
    connection.execute(marks.c_str());
}

void useWriteAheadLog(SqliteConnection& connection) {
    const std::string mode = connection.queryValueWaiting(sqlitesetup::kUseLog);
    if (mode != sqlitesetup::kLogMode)
        refuse(connection, "cannot keep a write-ahead log (journal mode stays " + mode + ")");
}

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
