// Build step: lays each schema version out in an in-memory database and writes, as C++ to
// the file its one argument names, what sqlite_schema then lists (SqliteOwnSchemas.h).
#include <sqlite3.h>

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "persist/src/SqliteLayout.h"
#include "persist/src/SqliteSchema.h"

namespace {

using namespace kez::ctlrsvc::persistlib;

// A raw string's delimiter that no schema text holds.
constexpr const char* kDelimiter = "schema";

std::vector<std::string> laidOut(std::int64_t version) {
    sqlite3* database = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open(":memory:", &database) != SQLITE_OK ||
        sqlite3_exec(database, sqlitelayout::layoutOf(version)->schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot lay the schema out: ") + sqlite3_errmsg(database));
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, sqlitelayout::kListSchema, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lay_out_own_schemas OUTPUT.cpp\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Made by the build (LayOutOwnSchemas.cpp): do not edit.\n"
           "#include \"persist/src/SqliteOwnSchemas.h\"\n\n"
           "namespace kez::ctlrsvc::persistlib::sqliteownschemas {\n\nnamespace {\n\n";
    for (std::int64_t version = sqliteschema::kOldestVersion; version <= sqliteschema::kVersion; ++version) {
        out << "const char* const kVersion" << version << "[] = {\n";
        for (const std::string& row : laidOut(version))
            out << "    R\"" << kDelimiter << '(' << row << ')' << kDelimiter << "\",\n";
        out << "};\n\n";
    }
    out << "const OwnSchema kSchemas[] = {\n";
    for (std::int64_t version = sqliteschema::kOldestVersion; version <= sqliteschema::kVersion; ++version)
        out << "    {kVersion" << version << ", sizeof kVersion" << version << " / sizeof kVersion" << version
            << "[0]},\n";
    out << "};\n\n}  // namespace\n\n"
           "const OwnSchema& ownSchemaOf(std::int64_t version) { return kSchemas[version - "
        << sqliteschema::kOldestVersion << "]; }\n\n}  // namespace kez::ctlrsvc::persistlib::sqliteownschemas\n";
    return out.flush() ? 0 : 1;
}
