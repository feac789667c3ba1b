/*
 * Ties the plug-in's loading to an object's life: the constructor opens the library or throws, and
 * module() looks the export up afresh on each call. The lookup goes through the open handle, so
 * call module() only before unload().
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>

#include "ExitCode.h"

namespace cs2host {

namespace {

constexpr const char* kEntryName = "GetVel2Module";

}  // namespace

std::string PluginLibrary::besideProgram() {
    // The link leads to the running executable. For /opt/x/bin/host, the first parent_path gives
    // /opt/x/bin and the second /opt/x, so the result doesn't depend on the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return (program.parent_path().parent_path() / CS2_LIBRARY_DIR / CS2_PLUGIN_FILE).string();
}

namespace {

// dlopen searches the library path for a name without a slash; the host loads the file named.
std::string asFile(const std::string& path) { return path.find('/') == std::string::npos ? "./" + path : path; }

}  // namespace

// mPath is declared before mHandle and so is set first; asFile must read mPath, as path has been
// moved from. RTLD_NOW makes an unresolved symbol fail here, not in a later call.
PluginLibrary::PluginLibrary(std::string path)
    : mPath(std::move(path)), mHandle(dlopen(asFile(mPath).c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (mHandle == nullptr) throw HostError(Failure, "cannot load the plug-in: " + std::string(dlerror()));
}

PluginLibrary::~PluginLibrary() { unload(); }

void PluginLibrary::unload() {
    if (mHandle != nullptr) dlclose(mHandle);
    // The null keeps the destructor from closing the handle a second time.
    mHandle = nullptr;
}

kez::iface::vel2::IModule& PluginLibrary::module(const std::string& name) const {
    using Entry = kez::iface::vel2::IModule* (*)(const std::string&);
    const auto entry = reinterpret_cast<Entry>(dlsym(mHandle, kEntryName));
    if (entry == nullptr) throw HostError(Failure, mPath + " is not a plug-in: it has no " + kEntryName);
    kez::iface::vel2::IModule* module = entry(name);
    if (module == nullptr) throw HostError(Failure, mPath + " has no module \"" + name + "\"");
    return *module;
}

}  // namespace cs2host
