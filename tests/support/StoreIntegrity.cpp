/*
 * Opens the file read-only, so a missing one is not created, and runs SQLite's integrity check.
 * The answer stays "cannot open" until the check delivers a row.
 */
#include "StoreIntegrity.h"

#include <sqlite3.h>

namespace cs2test {

std::string integrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
                return 0;
            },
            &answer, nullptr);
    }
    // Needed after a failed open too, since SQLite may still have allocated a handle; closing null
    // does nothing.
    sqlite3_close(db);
    return answer;
}

}  // namespace cs2test
