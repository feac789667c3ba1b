/*
 * Chooses how a store is opened: a writing command may make the file, while a reading one falls
 * back to factory settings in memory when there is none. Notices go to the error stream, apart
 * from the command's data. The separate existence check has to run before the opening, which would
 * otherwise make a file or hand out that fallback.
 */
#include "OpenedStore.h"

#include <sys/stat.h>

#include "Failures.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::StoreAccess;

}  // namespace

std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> openStore(const std::string& path, bool writing, bool verbose,
                                                                  std::ostream& err) {
    if (verbose) err << kMessagePrefix << "store " << quoted(path) << '\n';
    if (writing) {
        auto store = kez::ctlrsvc::persistlib::openSqliteStore(path, StoreAccess::Writing);
        if (store.created)
            err << kMessagePrefix << "made a new store " << quoted(path) << " with the factory settings\n";
        return store.backend;
    }
    // Only NoStore leads to the factory settings. Any other exception passes on, so a store that
    // exists but cannot be opened is not shown as if it held defaults.
    try {
        return kez::ctlrsvc::persistlib::openSqliteStore(path, StoreAccess::Reading).backend;
    } catch (const kez::ctlrsvc::persistlib::NoStore&) {
        err << kMessagePrefix << "no store exists at " << quoted(path)
            << " yet: these are the factory settings (set, reset and import make the store)\n";
        return kez::ctlrsvc::persistlib::memoryStoreWithFactorySettings();
    }
}

void requireStore(const std::string& path) {
    struct stat file {};
    // A path that stat cannot reach counts as having no store, just as a file of size 0 does.
    if (::stat(path.c_str(), &file) == 0 && file.st_size > 0) return;
    throw HostError(Failure, "no store exists at " + quoted(path) +
                                 " yet, so no change is recorded (set, reset and import make the store)");
}

}  // namespace cs2host
