// The plug-in library as a host holds it: opened with dlopen, asked for its module through
// its one export GetVel2Module, and closed again. One per process, used on one thread.
#pragma once

#include <string>

#include "vel2/IModule.h"

namespace cs2host {

class PluginLibrary {
public:
    // The plug-in's file name, in lib/ beside the program's bin/ (built or installed alike).
    static std::string besideProgram();

    // Opens the library at path; HostError (Failure) saying why when it cannot be loaded.
    explicit PluginLibrary(std::string path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The module GetVel2Module answers for name; HostError (Failure) when the library has no
    // such export or the export knows no such module.
    kez::iface::vel2::IModule& module(const std::string& name) const;

    // Closes the library now; the destructor then does nothing. Modules it gave are gone.
    void unload();
    const std::string& path() const noexcept { return mPath; }

private:
    std::string mPath;
    void* mHandle;
};

}  // namespace cs2host
