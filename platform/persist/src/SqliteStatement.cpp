/*
 * Carries each execution of an SQL statement through SQLite's C interface. A Run's constructor
 * prepares the handle if need be and binds the values from left to right, next() steps, the column
 * readers look at the row it reached, and the destructor readies the handle again. The Runs of a
 * statement share its one handle, so one must end before the next begins.
 */
#include "persist/src/SqliteStatement.h"

#include <sqlite3.h>

#include <string>

namespace kez::ctlrsvc::persistlib {

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql) : mConnection(connection), mSql(sql) {}

void SqliteStatement::prepare() {
    // A failed prepare leaves the handle null, so a later run tries again.
    if (mHandle != nullptr) return;
    // Preparing reads the schema, as a statement's first step reads the file.
    const int code = mConnection.whileIndexIsRebuilt([&] {
        return sqlite3_prepare_v3(mConnection.handle(), mSql, -1, SQLITE_PREPARE_PERSISTENT, &mHandle, nullptr);
    });
    if (code != SQLITE_OK) mConnection.raise(code, mSql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(mHandle); }

int SqliteStatement::columns() {
    prepare();
    return sqlite3_column_count(mHandle);
}

SqliteStatement::Run::~Run() {
    sqlite3_reset(mStatement.mHandle);
    // Bindings outlast a reset; clearing them drops pointers to borrowed texts before their owners
    // go.
    sqlite3_clear_bindings(mStatement.mHandle);
}

void SqliteStatement::Run::check(int code) const {
    if (code != SQLITE_OK) mStatement.mConnection.raise(code, mStatement.mSql);
}

void SqliteStatement::Run::bind(std::int64_t value) {
    // SQLite counts parameters from 1: run(7, 446) binds 7 to ?1 and 446 to ?2.
    check(sqlite3_bind_int64(mStatement.mHandle, mNextParameter++, value));
}

void SqliteStatement::Run::bind(const std::string& text) { bindText(text.data(), text.size()); }

void SqliteStatement::Run::bind(const char* text) {
    // Taking the length would read through the null pointer. NULL still uses up a parameter
    // number, so later values keep their places.
    if (text == nullptr) return bind(nullptr);
    bindText(text, std::char_traits<char>::length(text));
}

void SqliteStatement::Run::bindText(const char* text, std::size_t size) {
    check(sqlite3_bind_text64(mStatement.mHandle, mNextParameter++, text, size,
                              mTexts == Texts::Copied ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::Run::bind(std::nullptr_t) { check(sqlite3_bind_null(mStatement.mHandle, mNextParameter++)); }

void SqliteStatement::Run::bind(const std::optional<std::int64_t>& value) {
    if (value) return bind(*value);
    bind(nullptr);
}

bool SqliteStatement::Run::next() {
    // A step that fails resets the statement, which may then step again.
    const int code = mStatement.mConnection.whileIndexIsRebuilt([&] { return sqlite3_step(mStatement.mHandle); });
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    mStatement.mConnection.raise(code, mStatement.mSql);
}

// Ask for a column's type before calling text() on it, which may convert the value and leave its
// type undefined.
bool SqliteStatement::Run::isNull(int column) const {
    return sqlite3_column_type(mStatement.mHandle, column) == SQLITE_NULL;
}

bool SqliteStatement::Run::isInteger(int column) const {
    return sqlite3_column_type(mStatement.mHandle, column) == SQLITE_INTEGER;
}

bool SqliteStatement::Run::isText(int column) const {
    return sqlite3_column_type(mStatement.mHandle, column) == SQLITE_TEXT;
}

const char* SqliteStatement::Run::typeName(int column) const {
    // Indexed by SQLite's fundamental type codes, 1 to 5.
    static constexpr const char* kNames[] = {"", "an integer", "a real", "a text", "a blob", "null"};
    return kNames[sqlite3_column_type(mStatement.mHandle, column)];
}

// NULL reads as 0 here, so only isNull() or isInteger() tells them apart.
std::int64_t SqliteStatement::Run::integer(int column) const {
    return sqlite3_column_int64(mStatement.mHandle, column);
}

std::string SqliteStatement::Run::text(int column) const {
    const auto* characters = reinterpret_cast<const char*>(sqlite3_column_text(mStatement.mHandle, column));
    // Asked after the text, whose conversion to UTF-8 can change the byte count. The explicit
    // length keeps embedded zero bytes.
    const int length = sqlite3_column_bytes(mStatement.mHandle, column);
    return characters == nullptr ? std::string() : std::string(characters, static_cast<std::size_t>(length));
}

}  // namespace kez::ctlrsvc::persistlib
