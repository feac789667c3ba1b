/*
 * Makes the backends behind the StoreBackend interface, in a file or in memory, and hands them out
 * as shared pointers. Checking a store and switching one to writing are passed on to
 * SqliteBackend.
 */
#include "persist/PersistControl.h"

// The ways a host opens a store, and where it keeps one by default.

#include <cstdlib>

#include "persist/src/MemoryBackend.h"
#include "persist/src/SqliteBackend.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr const char* kDefaultFile = CS2_DEFAULT_STORE;
constexpr const char* kPathVariable = "CS2_STORE";

}  // namespace

SqliteStore openSqliteStore(const std::string& path, StoreAccess access) {
    auto store = std::make_shared<SqliteBackend>(path, access);
    // Read before the move below, which leaves store empty.
    const bool created = store->created();
    return SqliteStore{std::move(store), created};
}

void openForWriting(StoreBackend& store) {
    auto* sqlite = dynamic_cast<SqliteBackend*>(&store);
    // The cast gives null for any other backend, such as the one in memory.
    if (sqlite == nullptr) throw StoreError("persist: only a store in a file is opened for writing in place");
    sqlite->openForWriting();
}

// The backend is a temporary, so the store is closed again before this returns.
void checkSqliteStore(const std::string& path) { SqliteBackend(path, StoreAccess::Reading).checkWhole(); }

std::string defaultStorePath() {
    const char* named = std::getenv(kPathVariable);
    // A variable set to an empty text counts as not set.
    return named != nullptr && *named != '\0' ? named : kDefaultFile;
}

std::shared_ptr<StoreBackend> openMemoryStore() { return std::make_shared<MemoryBackend>(); }

}  // namespace kez::ctlrsvc::persistlib
