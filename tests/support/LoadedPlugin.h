// The built plug-in loaded with dlopen as a host loads it, and closed again on destruction.
// Found in the library folder beside the test program's bin/. One instance at a time per process.
#pragma once

#include <string>

#include "vel2/IModule.h"

namespace cs2test {

class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // What the plug-in's GetVel2Module answers for name.
    kez::iface::vel2::IModule* module(const std::string& name) const;
    // Closes the library now (the destructor then does nothing).
    void unload();
    bool isLoaded() const noexcept { return mHandle != nullptr; }

    static std::string path();

private:
    void* mHandle;
};

}  // namespace cs2test
