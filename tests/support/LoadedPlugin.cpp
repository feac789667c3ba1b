/*
 * Finds the plug-in relative to the running test program, holds its dlopen handle and looks up its
 * entry function by name; failures along the way raise std::runtime_error.
 */
#include "LoadedPlugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>

namespace cs2test {

std::string LoadedPlugin::path() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot find the test program");
    // readlink writes no terminating zero, so the length bounds the string.
    std::string program(self, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/')) + "/../" CS2_LIBRARY_DIR "/" CS2_PLUGIN_FILE;
}

LoadedPlugin::LoadedPlugin() : mHandle(dlopen(path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (mHandle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
}

LoadedPlugin::~LoadedPlugin() { unload(); }

// Clearing the handle lets the destructor call this again without a second dlclose.
void LoadedPlugin::unload() {
    if (mHandle != nullptr) dlclose(mHandle);
    mHandle = nullptr;
}

kez::iface::vel2::IModule* LoadedPlugin::module(const std::string& name) const {
    using Entry = kez::iface::vel2::IModule* (*)(const std::string&);
    const auto entry = reinterpret_cast<Entry>(dlsym(mHandle, "GetVel2Module"));
    if (entry == nullptr) throw std::runtime_error("the plug-in has no GetVel2Module");
    return entry(name);
}

}  // namespace cs2test
