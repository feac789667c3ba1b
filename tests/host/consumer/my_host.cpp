// A colour server built against the installed package: loads the installed plug-in, starts
// its module on a store of its own, writes a rendering intent through the published
// instance, reads it back and checks the record the store keeps. Exit 0 when all agree.
#include <dlfcn.h>

#include <iostream>
#include <sstream>
#include <string>

#include "Interfaces/ModuleName.h"
#include "Interfaces/PersistAttributeValue.h"
#include "cs2/Cs2Control.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"
#include "persist/Resource.h"
#include "vel2/IModule.h"

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::Resource;
using RenderingIntent = kez::iface::printqualitysettings::RenderingIntent;

int fail(const std::string& why) {
    std::cerr << "consumer: " << why << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: consumer STORE");
    const kez::lang::ThrowingAssertionHandler assertions;
    kez::ctlrsvc::persistlib::Store::use(kez::ctlrsvc::persistlib::openSqliteStore(argv[1]).backend);
    void* plugin = dlopen(CS2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) return fail(dlerror());
    using Entry = kez::iface::vel2::IModule* (*)(const std::string&);
    const auto entry = reinterpret_cast<Entry>(dlsym(plugin, "GetVel2Module"));
    kez::iface::vel2::IModule* module = entry != nullptr ? entry(kez::ctlrsvc::cs2::kModuleName) : nullptr;
    if (module == nullptr) return fail("the plug-in has no module");
    module->initModule();
    std::ostringstream shown;
    std::string stored;
    {
        const std::shared_ptr<IRemAccess> access = kez::ctlrsvc::cs2::publishedInstance();
        access->setRenderingIntent449(RenderingIntent::Saturation);
        shown << access->getRenderingIntent449();
        const Resource node = Resource::getRoot().getResource(171, 0).getResource(134, 0);
        stored = node.getAttributeValue(449, 0).mText;
    }
    module->disconnectModule();
    module->terminateModule();
    dlclose(plugin);
    std::cout << "renderingIntent449 " << shown.str() << ' ' << stored << '\n';
    return shown.str() == "saturation" && stored == "INTENT_SATURATION" ? 0 : fail("unexpected values");
}
