// cs2_crash_writer STORE: writes text446 through the loaded plug-in onto the SQLite store
// at STORE, counting up from the number stored there, and prints each number on its own
// line only after its write has returned. Runs until it is killed.
#include <cstdio>
#include <memory>
#include <string>

#include "LoadedPlugin.h"
#include "cs2/IRemAccess.h"
#include "persist/SqliteBackend.h"
#include "persist/Store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cs2_crash_writer STORE\n");
        return 2;
    }
    using kez::ctlrsvc::persistlib::SqliteBackend;
    kez::ctlrsvc::persistlib::Store::use(std::make_shared<SqliteBackend>(argv[1]));
    cs2test::LoadedPlugin plugin;
    kez::iface::vel2::IModule* module = plugin.module("CS2_RemAccess Module");
    module->initModule();
    const auto access = kez::ctlrsvc::cs2::IRemAccess::instance();
    const std::string stored = access->getText446();
    for (long number = stored.empty() ? 1 : std::stol(stored) + 1;; ++number) {
        access->setText446(std::to_string(number));
        std::printf("%ld\n", number);
        std::fflush(stdout);
    }
}
