/*
 * Walks the keys of a store's b-trees in the order the trees keep them and refuses the store at
 * the first fault. checkTrees picks the layout for the store's schema version, runs each of its
 * key queries through checkAscending, then its queries that compare indexes with tables. Each
 * fault found here ends in refuseDamaged, which throws, so a normal return means that every query
 * of the layout passed.
 */
#include "persist/src/SqliteTreeCheck.h"

#include <string>
#include <vector>

#include "persist/StoreError.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteLayout.h"
#include "persist/src/SqliteStatement.h"
#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib::sqliteschema {

namespace {

constexpr const char* kSchemaVersion = "PRAGMA user_version";
constexpr const char* kNotANumber = "a key of its tables is not a whole number";
constexpr const char* kOutOfOrder = "the keys of its tables are out of order";
constexpr const char* kUnmatched = "an index does not match its table";

[[noreturn]] void refuseDamaged(const SqliteConnection& connection, const char* what) {
    throw StoreError(storeNamed(connection.path()) + " is damaged (" + what + ")" + keptTogether(connection.path()));
}

// A key: its columns, each null or a whole number. Null comes first, as SQLite orders it.
struct Key {
    std::vector<bool> present;
    std::vector<std::int64_t> values;

    // The first column that differs decides: (null, 5) is before (1, 2), and (3, 7) before (3, 9).
    // Equal keys are not less either way, so a repeated key counts as out of order.
    bool operator<(const Key& other) const {
        for (std::size_t i = 0; i < present.size(); ++i) {
            if (present[i] != other.present[i]) return other.present[i];
            if (present[i] && values[i] != other.values[i]) return values[i] < other.values[i];
        }
        return false;
    }
};

Key keyOf(const SqliteStatement::Run& run, int columns, const SqliteConnection& connection) {
    Key key;
    for (int column = 0; column < columns; ++column) {
        const bool present = !run.isNull(column);
        if (present && !run.isInteger(column)) refuseDamaged(connection, kNotANumber);
        key.present.push_back(present);
        // The 0 only keeps both vectors the same length; operator< never compares the values of
        // two nulls.
        key.values.push_back(present ? run.integer(column) : 0);
    }
    return key;
}

// Each key must come after the one before it.
void checkAscending(SqliteConnection& connection, const std::string& keysInTreeOrder) {
    SqliteStatement statement(connection, keysInTreeOrder.c_str());
    SqliteStatement::Run run = statement.run();
    const int columns = statement.columns();
    bool first = true;
    Key previous;
    while (run.next()) {
        Key key = keyOf(run, columns, connection);
        // An empty previous is less than nothing, so without first the first row would be refused.
        if (!first && !(previous < key)) refuseDamaged(connection, kOutOfOrder);
        previous = std::move(key);
        first = false;
    }
}

}  // namespace

void checkTrees(SqliteConnection& connection) {
    // The layout is dereferenced unchecked: the version must be one that layoutOf knows.
    const sqlitelayout::Layout& layout = *sqlitelayout::layoutOf(std::stoll(connection.queryValue(kSchemaVersion)));
    for (const std::string& keys : layout.keysInTreeOrder) checkAscending(connection, keys);
    for (const std::string& unmatched : layout.unmatched)
        if (connection.queryValue(unmatched.c_str()) != "0") refuseDamaged(connection, kUnmatched);
}

}  // namespace kez::ctlrsvc::persistlib::sqliteschema
