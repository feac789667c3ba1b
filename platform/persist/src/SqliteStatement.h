// A statement prepared once on a SqliteConnection, at its first run (so that a program pays
// only for the statements it runs), and run any number of times with bound parameters. A Run binds, steps and reads one
// execution and resets the statement when it ends, so that no read keeps its snapshot of the file. Used under the
// owner's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "persist/src/SqliteConnection.h"

struct sqlite3_stmt;

namespace kez::ctlrsvc::persistlib {

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // How a Run binds texts: copied, for a Run that may outlive the values it was given, or
    // borrowed, without a copy, for one that ends before they do.
    enum class Texts { Copied, Borrowed };

    class Run {
    public:
        // Binds values to the parameters in order (a null pointer binds NULL).
        template <class... Values>
        Run(SqliteStatement& statement, Texts texts, const Values&... values) : mStatement(statement), mTexts(texts) {
            mStatement.prepare();
            (bind(values), ...);
        }
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Steps once: true when a row is ready to be read, false when the statement is done.
        bool next();
        bool isNull(int column) const;
        bool isInteger(int column) const;
        bool isText(int column) const;
        // "an integer", "a real", "a text", "a blob" or "null".
        const char* typeName(int column) const;
        std::int64_t integer(int column) const;
        std::string text(int column) const;

    private:
        void bind(std::int64_t value);
        void bind(const std::string& text);
        void bind(const char* text);
        void bind(std::nullptr_t);
        void bind(const std::optional<std::int64_t>& value);
        void bindText(const char* text, std::size_t size);
        void check(int code) const;

        SqliteStatement& mStatement;
        const Texts mTexts;
        int mNextParameter = 1;
    };

    // How many columns each row has.
    int columns();

    template <class... Values>
    Run run(const Values&... values) {
        return Run(*this, Texts::Copied, values...);
    }

    // Runs with the values bound, to the end; any rows are passed over.
    template <class... Values>
    void execute(const Values&... values) {
        Run execution(*this, Texts::Borrowed, values...);
        while (execution.next()) {
        }
    }

private:
    // Raises StoreError where SQLite cannot prepare the statement.
    void prepare();

    SqliteConnection& mConnection;
    sqlite3_stmt* mHandle = nullptr;
    const char* mSql;
};

}  // namespace kez::ctlrsvc::persistlib
