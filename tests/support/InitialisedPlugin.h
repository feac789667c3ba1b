// Fixture: the loaded plug-in, initialised, and the instance it published. The call log
// starts after the initialise step. The instance is dropped before the library goes.
#pragma once

#include <memory>

#include "PluginFixture.h"
#include "cs2/Cs2Control.h"

namespace cs2test {

class InitialisedPlugin : public PluginFixture {
protected:
    InitialisedPlugin() {
        module().initModule();
        mAccess = kez::ctlrsvc::cs2::publishedInstance();
        clearCalls();
    }

    kez::ctlrsvc::cs2::IRemAccess& access() const { return *mAccess; }

private:
    std::shared_ptr<kez::ctlrsvc::cs2::IRemAccess> mAccess;
};

}  // namespace cs2test
