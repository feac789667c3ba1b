// cs2_crash_writer STORE: writes text446 through the loaded plug-in onto the SQLite store
// at STORE, counting up from the number stored there, and prints each number on its own
// line only after its write has returned. Runs until it is killed.
#include <cstdio>
#include <memory>
#include <string>

#include "cs2/Cs2Control.h"
#include "ctlrsvc/ModuleName.h"
#include "persist/PersistControl.h"
#include "support/LoadedPlugin.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cs2_crash_writer STORE\n");
        return 2;
    }
    kez::ctlrsvc::persistlib::Store::use(kez::ctlrsvc::persistlib::openSqliteStore(argv[1]).backend);
    cs2test::LoadedPlugin plugin;
    kez::iface::vel2::IModule* module = plugin.module(kez::ctlrsvc::cs2::kModuleName);
    module->initModule();
    const auto access = kez::ctlrsvc::cs2::publishedInstance();
    const std::string stored = access->getText446();
    for (long number = stored.empty() ? 1 : std::stol(stored) + 1;; ++number) {
        access->setText446(std::to_string(number));
        std::printf("%ld\n", number);
        std::fflush(stdout);
    }
}
