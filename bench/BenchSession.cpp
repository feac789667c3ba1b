#include "BenchSession.h"

#include <stdexcept>

#include "cs2/Cs2Control.h"
#include "ctlrsvc/ModuleName.h"
#include "diag/DiagnosticsControl.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::persistlib::Resource;

constexpr std::int32_t kSettingsParentNode = 171;
constexpr std::int32_t kSettingsNode = 134;

}  // namespace

BenchSession::BenchSession(std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> store)
    : mModule(mPlugin.module(kez::ctlrsvc::cs2::kModuleName)) {
    if (mModule == nullptr)
        throw std::runtime_error(std::string("the plug-in has no module ") + kez::ctlrsvc::cs2::kModuleName);
    // The plug-in binds to the store that is current when it is initialised; traces off,
    // whatever the environment says, so that no operation formats a message.
    kez::ctlrsvc::persistlib::Store::use(std::move(store));
    kez::diag::setTraceLevel(0);
    mModule->initModule();
    mInstance = kez::ctlrsvc::cs2::publishedInstance();
    if (!mInstance) throw std::runtime_error("the plug-in published no instance");
    mNode = Resource::getRoot().getResource(kSettingsParentNode, 0).getResource(kSettingsNode, 0);
}

BenchSession::~BenchSession() {
    mInstance.reset();
    mModule->disconnectModule();
    mModule->terminateModule();
    // The store goes with the session: no handle and no choice of backend keeps it open.
    mNode.detach();
    kez::ctlrsvc::persistlib::Store::use(nullptr);
}

}  // namespace cs2bench
