#include "OpenedStore.h"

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
    try {
        return kez::ctlrsvc::persistlib::openSqliteStore(path, StoreAccess::Reading).backend;
    } catch (const kez::ctlrsvc::persistlib::NoStore&) {
        err << kMessagePrefix << "no store exists at " << quoted(path)
            << " yet: these are the factory settings (set, reset and import make the store)\n";
        return kez::ctlrsvc::persistlib::memoryStoreWithFactorySettings();
    }
}

}  // namespace cs2host
