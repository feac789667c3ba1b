// The plug-in as the colour server meets it: loaded with dlopen on a given store, initialised,
// and its published instance at hand, beside a handle of the same settings node for the
// floors. main makes one for each store, one at a time; its members serve any thread.
// The store is closed when the session ends.
#pragma once

#include <memory>

#include "cs2/IRemAccess.h"
#include "persist/Resource.h"
#include "persist/StoreBackend.h"
#include "support/LoadedPlugin.h"

namespace cs2bench {

class BenchSession {
public:
    explicit BenchSession(std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> store);
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // The instance the plug-in published.
    kez::ctlrsvc::cs2::IRemAccess& remAccess() const { return *mInstance; }
    // A handle of node 134 under node 171 under the root, the node the plug-in works on.
    kez::ctlrsvc::persistlib::Resource& settingsNode() { return mNode; }

private:
    cs2test::LoadedPlugin mPlugin;
    kez::iface::vel2::IModule* mModule;
    std::shared_ptr<kez::ctlrsvc::cs2::IRemAccess> mInstance;
    kez::ctlrsvc::persistlib::Resource mNode;
};

}  // namespace cs2bench
