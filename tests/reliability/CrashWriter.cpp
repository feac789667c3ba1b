// cs2_crash_writer STORE [PAUSE_MS]: writes text446 through the loaded plug-in onto the SQLite
// store at STORE, counting up from the number stored there, and prints each number on its own
// line only after its write has returned. With PAUSE_MS it waits that long after each write, as
// a colour server that writes now and then, and a write the store refuses is printed as
// "refused MESSAGE" and tried again after the pause. Runs until it is killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Interfaces/ModuleName.h"
#include "cs2/Cs2Control.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "support/LoadedPlugin.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cs2_crash_writer STORE [PAUSE_MS]\n");
        return 2;
    }
    const auto pause = std::chrono::milliseconds(argc == 3 ? std::atoi(argv[2]) : 0);
    kez::ctlrsvc::persistlib::Store::use(kez::ctlrsvc::persistlib::openSqliteStore(argv[1]).backend);
    cs2test::LoadedPlugin plugin;
    kez::iface::vel2::IModule* module = plugin.module(kez::ctlrsvc::cs2::kModuleName);
    module->initModule();
    const auto access = kez::ctlrsvc::cs2::publishedInstance();
    const std::string stored = access->getText446();
    for (long number = stored.empty() ? 1 : std::stol(stored) + 1;;) {
        try {
            access->setText446(std::to_string(number));
            std::printf("%ld\n", number++);
        } catch (const kez::ctlrsvc::persistlib::StoreError& refused) {
            if (pause.count() == 0) throw;
            std::printf("refused %s\n", refused.what());
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(pause);
    }
}
