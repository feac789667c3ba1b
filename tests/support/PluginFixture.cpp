#include "PluginFixture.h"

#include <stdexcept>

#include "cs2/IRemAccess.h"

namespace cs2test {

PluginFixture::PluginFixture() : mModule(mPlugin.module("CS2_RemAccess Module")) {
    if (mModule == nullptr) throw std::runtime_error("the plug-in hands out no \"CS2_RemAccess Module\"");
    clearCalls();
}

PluginFixture::~PluginFixture() {
    if (mPlugin.isLoaded()) kez::ctlrsvc::cs2::IRemAccess::resetInstance();
}

}  // namespace cs2test
