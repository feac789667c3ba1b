// A module started as the framework starts one and serving the colour server: every step
// from initialise up to start in the framework's order, then the published IRemAccess
// instance; at the end stop, infrastructure stop, disconnect and terminate. One thread.
#pragma once

#include <memory>

#include "cs2/IRemAccess.h"
#include "vel2/IModule.h"
#include "vel2/Vel2Control.h"

namespace cs2host {

// Calls step on module.
void runStep(kez::iface::vel2::IModule& module, kez::iface::vel2::Step step);

class ServingModule {
public:
    // Runs the start-up steps and takes the published instance. When a step fails or
    // nothing is published, the module is stopped and terminated before the error passes on.
    explicit ServingModule(kez::iface::vel2::IModule& module);
    // Lets go of the instance, then runs the steps after start.
    ~ServingModule();
    ServingModule(const ServingModule&) = delete;
    ServingModule& operator=(const ServingModule&) = delete;

    kez::ctlrsvc::cs2::IRemAccess& access() const noexcept { return *mAccess; }

private:
    void stop() noexcept;

    kez::iface::vel2::IModule& mModule;
    std::shared_ptr<kez::ctlrsvc::cs2::IRemAccess> mAccess;
};

}  // namespace cs2host
