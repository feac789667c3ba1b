// A module of the controller's module framework: the life-cycle steps the framework calls.
// Modules are owned by the library that defines them; the framework only borrows them.
// Steps of one module are never called concurrently.
#pragma once

#include "KezExport.h"

namespace kez::iface::vel2 {

class KEZ_EXPORT IModule {
public:
    virtual ~IModule() = default;
    virtual void initModule() = 0;
    virtual void infraRegisterModule() = 0;
    virtual void registerModule() = 0;
    virtual void connectModule() = 0;
    virtual void recoverInternalModule() = 0;
    virtual void recoverSynchronizeModule() = 0;
    virtual void recoverCleanupModule() = 0;
    virtual void startupExternalModule() = 0;
    virtual void prepareModule() = 0;
    virtual void startModule() = 0;
    virtual void stopModule() = 0;
    virtual void infraStopModule() = 0;
    virtual void disconnectModule() = 0;
    virtual void terminateModule() = 0;
};

}  // namespace kez::iface::vel2
