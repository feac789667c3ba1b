// Fixture for tests of the built plug-in as a host meets it: each test loads the library
// afresh, so its module starts constructed and empty, and the call log starts after the
// load. A still published instance is withdrawn before the library is unloaded, since the
// code that destroys it goes with the library.
#pragma once

#include "LoadedPlugin.h"
#include "PlatformFixture.h"
#include "vel2/IModule.h"

namespace cs2test {

class PluginFixture : public PlatformFixture {
protected:
    PluginFixture();
    ~PluginFixture() override;

    kez::iface::vel2::IModule& module() const { return *mModule; }
    LoadedPlugin& plugin() { return mPlugin; }

private:
    LoadedPlugin mPlugin;
    kez::iface::vel2::IModule* mModule;
};

}  // namespace cs2test
