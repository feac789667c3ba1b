// What SQLite lists in sqlite_schema for each schema version's own layout, row by row as
// sqlitelayout::kListSchema gives them. Made by the build, which lays each version out in
// an in-memory database (LayOutOwnSchemas.cpp), so that a store's check compares with it
// without laying anything out. Constant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kez::ctlrsvc::persistlib::sqliteownschemas {

struct OwnSchema {
    const char* const* rows;
    std::size_t count;
};

// For a version from sqliteschema::kOldestVersion to kVersion.
const OwnSchema& ownSchemaOf(std::int64_t version);

}  // namespace kez::ctlrsvc::persistlib::sqliteownschemas
