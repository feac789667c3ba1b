/*
 * Calls initModule() before fetching the instance and the node. On the way out the instance is
 * released first, then the module is disconnected and terminated, in that order.
 */
#include "PluginSession.h"

#include <stdexcept>

namespace cs2test {

PluginSession::PluginSession() : mModule(mPlugin.module("CS2_RemAccess Module")) {
    if (mModule == nullptr) throw std::runtime_error("the plug-in has no module \"CS2_RemAccess Module\"");
    mModule->initModule();
    mAccess = kez::ctlrsvc::cs2::IRemAccess::instance();
    mNode.assign(kez::ctlrsvc::persistlib::Resource::getRoot().getResource(171, 0).getResource(134, 0));
}

PluginSession::~PluginSession() {
    mAccess.reset();
    mModule->disconnectModule();
    mModule->terminateModule();
}

}  // namespace cs2test
