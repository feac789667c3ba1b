#include "CS2_RemModule.h"

#include <string>

#include "Interfaces/ModuleName.h"
#include "StaticInitOrder.h"

namespace kez::ctlrsvc::cs2 {

CS2_RemModule::CS2_RemModule() : Module(std::string(kModuleName)) {}

CS2_RemModule::~CS2_RemModule() = default;

void CS2_RemModule::initModule() {
    // reset replaces the held object only once the new one and its owner exist.
    mRemAccess.reset(new RemAccess());
    IRemAccess::setInstance(std::shared_ptr<IRemAccess>(mRemAccess));
    confirmInitModule();
}

void CS2_RemModule::disconnectModule() {
    // Outside the life cycle (nothing initialised) there is no handle to detach, but the
    // store client is still unregistered.
    if (mRemAccess)
        mRemAccess->disconnect();
    else
        persistlib::Resource::UnregisterPersistClient();
    confirmDisconnectModule();
}

void CS2_RemModule::terminateModule() {
    IRemAccess::resetInstance();
    { const std::shared_ptr<RemAccess> released = std::move(mRemAccess); }
    confirmTerminateModule();
}

namespace {

__attribute__((init_priority(CS2_MODULE_INIT_PRIORITY))) CS2_RemModule theModule;

}  // namespace

}  // namespace kez::ctlrsvc::cs2

extern "C" __attribute__((visibility("default"))) kez::iface::vel2::IModule* GetVel2Module(const std::string& name) {
    return kez::iface::vel2::Module::GetModule(name);
}
