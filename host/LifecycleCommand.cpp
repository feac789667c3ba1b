/*
 * Puts the module through every framework step in order, once for each requested cycle, and prints
 * a line for each step. The line rests on the module's own confirmation count, read before and
 * after the step, so it tells whether the step was confirmed and not merely called. The plug-in is
 * closed only after the last cycle.
 */
#include "Commands.h"

#include <cstring>
#include <iomanip>

#include "ServingModule.h"
#include "cs2/Cs2Control.h"
#include "vel2/Module.h"

namespace cs2host {

namespace {

using kez::iface::vel2::StepInfo;
using kez::iface::vel2::steps;

std::size_t longestOperation() {
    std::size_t width = 0;
    for (const StepInfo& info : steps()) width = std::max(width, std::strlen(info.operation));
    return width;
}

const char* instanceState() { return kez::ctlrsvc::cs2::publishedInstance() ? "published" : "none"; }

}  // namespace

ExitCode runLifecycle(const Request& request, PluginLibrary& plugin, kez::iface::vel2::IModule& module,
                      std::ostream& out) {
    const auto* framework = dynamic_cast<const kez::iface::vel2::Module*>(&module);
    // The confirmation counts belong to Module, not to the IModule interface, so a module of
    // another make cannot be reported on.
    if (framework == nullptr) throw HostError(Failure, "the module is not built on the framework's Module");
    const int width = static_cast<int>(longestOperation());
    for (unsigned cycle = 1; cycle <= request.cycles; ++cycle) {
        for (const StepInfo& info : steps()) {
            // Only a rise across this one step counts: 1 before and 2 after prints "confirmed", 1
            // and 1 prints "not confirmed".
            const unsigned before = framework->confirmations(info.step);
            runStep(module, info.step);
            const unsigned after = framework->confirmations(info.step);
            out << "cycle " << cycle << "  " << std::left << std::setw(width) << info.operation << "  " << std::setw(13)
                << (after > before ? "confirmed" : "not confirmed") << "  total " << after << "  instance "
                << instanceState() << '\n';
        }
    }
    // From here module and framework dangle, so nothing below may use them.
    plugin.unload();
    out << "unloaded " << plugin.path() << '\n';
    return Success;
}

}  // namespace cs2host
