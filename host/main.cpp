// cs2-host: loads the plug-in, drives its module's life cycle against the memory store and
// prints the text and flag settings through the published instance.
#include <dlfcn.h>

#include <iostream>
#include <string>

#include "cs2/IRemAccess.h"
#include "persist/Store.h"
#include "vel2/IModule.h"

namespace {

constexpr const char* kModuleName = "CS2_RemAccess Module";

std::string pluginBesideHost() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&pluginBesideHost), &info);
    std::string path = info.dli_fname;
    return path.substr(0, path.rfind('/') + 1) + "../lib/libCS2_RemAccess.so";
}

}  // namespace

int main() {
    using kez::ctlrsvc::cs2::IRemAccess;
    kez::ctlrsvc::persistlib::Store::useMemory();
    const std::string plugin = pluginBesideHost();
    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::cerr << "cs2-host: cannot load " << plugin << ": " << dlerror() << '\n';
        return 1;
    }
    using Entry = kez::iface::vel2::IModule* (*)(const std::string&);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "GetVel2Module"));
    kez::iface::vel2::IModule* module = entry ? entry(kModuleName) : nullptr;
    if (module == nullptr) {
        std::cerr << "cs2-host: " << plugin << " has no module \"" << kModuleName << "\"\n";
        return 1;
    }
    module->initModule();
    {
        const auto access = IRemAccess::instance();
        access->setText446("demo");
        access->setFlag485(true);
        std::cout << "text446 = " << access->getText446() << "\nflag485 = " << access->getFlag485() << '\n';
    }
    module->disconnectModule();
    module->terminateModule();
    dlclose(library);
    return 0;
}
