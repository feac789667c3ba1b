// A plug-in with the export but another module: what a host meets when it loads the wrong
// library of the family. Built as a loadable module for the host tests only.
#include <string>

#include "vel2/Module.h"

namespace {

kez::iface::vel2::Module theModule(std::string("Other Module"));

}  // namespace

extern "C" __attribute__((visibility("default"))) kez::iface::vel2::IModule* GetVel2Module(const std::string& name) {
    return kez::iface::vel2::Module::GetModule(name);
}
