// The built plug-in loaded, initialised and serving: its published instance and a store
// handle on the settings node (root, 171, 134) for putting values in place and reading
// them back. Ends with disconnect, terminate and unload. One session at a time.
#pragma once

#include <memory>

#include "LoadedPlugin.h"
#include "cs2/IRemAccess.h"
#include "persist/Resource.h"

namespace cs2test {

class PluginSession {
public:
    PluginSession();
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    kez::ctlrsvc::cs2::IRemAccess& access() { return *mAccess; }
    kez::ctlrsvc::persistlib::Resource& settingsNode() { return mNode; }

private:
    LoadedPlugin mPlugin;
    kez::iface::vel2::IModule* mModule;
    std::shared_ptr<kez::ctlrsvc::cs2::IRemAccess> mAccess;
    kez::ctlrsvc::persistlib::Resource mNode;
};

}  // namespace cs2test
