#include "ServeCommands.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "PluginLibrary.h"
#include "host/serve/ServeEntry.h"

namespace cs2host {

namespace {

// The library stays loaded until the program ends: the command's threads and its handlers
// are gone by then, and nothing it made outlives the command.
const serve::ServeEntry& entry() {
    const std::filesystem::path file =
        std::filesystem::path(PluginLibrary::besideProgram()).parent_path() / CS2_SERVE_FILE;
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw HostError(Failure, "cannot load the settings page: " + std::string(dlerror()));
    const auto function = reinterpret_cast<serve::ServeEntryFunction>(dlsym(library, serve::kServeEntryName));
    if (function == nullptr)
        throw HostError(Failure, file.string() + " is not the settings page: it has no " + serve::kServeEntryName);
    return *function();
}

}  // namespace

Plan planServe(const Request& request) {
    if (const auto refusal = entry().refusal(request)) throw *refusal;
    return Plan{};
}

ExitCode serveSettings(Session& session, StagingStore& staging) { return entry().serve(session, staging); }

ExitCode setPassword(const Request& request, std::ostream& out) { return entry().passwd(request, out); }

}  // namespace cs2host
