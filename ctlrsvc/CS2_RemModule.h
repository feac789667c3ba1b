// The plug-in's one module, "CS2_RemAccess Module": on initialise it creates the settings
// access object and publishes it to the colour server; on disconnect it ends the use of
// the store; on terminate it withdraws the object. Steps never run concurrently.
#pragma once

#include <memory>

#include "RemAccess.h"
#include "vel2/Module.h"

namespace kez::ctlrsvc::cs2 {

class CS2_RemModule : public iface::vel2::Module {
public:
    CS2_RemModule();
    ~CS2_RemModule() override;

    void initModule() override;
    void disconnectModule() override;
    void terminateModule() override;

private:
    std::shared_ptr<RemAccess> mRemAccess;
};

}  // namespace kez::ctlrsvc::cs2
