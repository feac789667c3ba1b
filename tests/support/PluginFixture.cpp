/*
 * Gets the module from the freshly loaded plug-in, raising if there is none, and withdraws the
 * instance at the end unless the test has already unloaded the library.
 */
#include "PluginFixture.h"

#include <stdexcept>
#include <string>

#include "Interfaces/ModuleName.h"
#include "cs2/IRemAccess.h"

namespace cs2test {

PluginFixture::PluginFixture() : mModule(mPlugin.module(kez::ctlrsvc::cs2::kModuleName)) {
    if (mModule == nullptr)
        throw std::runtime_error(std::string("the plug-in hands out no module ") + kez::ctlrsvc::cs2::kModuleName);
    clearCalls();
}

PluginFixture::~PluginFixture() {
    if (mPlugin.isLoaded()) kez::ctlrsvc::cs2::IRemAccess::resetInstance();
}

}  // namespace cs2test
