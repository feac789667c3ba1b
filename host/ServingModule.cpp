/*
 * Drives a module through the framework's step table: construction runs the rows up to Start and
 * then takes the published instance, while stop() runs the remaining rows, both in table order and
 * split by comparing Step values.
 */
#include "ServingModule.h"

#include <iostream>

#include "ExitCode.h"
#include "Failures.h"
#include "cs2/Cs2Control.h"

namespace cs2host {

namespace {

using kez::iface::vel2::Step;
using kez::iface::vel2::steps;

bool startsUp(Step step) { return step <= Step::Start; }

}  // namespace

void runStep(kez::iface::vel2::IModule& module, Step step) { (module.*kez::iface::vel2::stepInfo(step).call)(); }

ServingModule::ServingModule(kez::iface::vel2::IModule& module) : mModule(module) {
    try {
        for (const auto& info : steps())
            if (startsUp(info.step)) runStep(mModule, info.step);
        mAccess = kez::ctlrsvc::cs2::publishedInstance();
        if (!mAccess) throw HostError(Failure, "the module started but published no IRemAccess instance");
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the later steps
        // have to run here.
        stop();
        throw;
    }
}

ServingModule::~ServingModule() { stop(); }

void ServingModule::stop() noexcept {
    // The instance dies at terminate only if the host holds no copy of it then.
    mAccess.reset();
    try {
        for (const auto& info : steps())
            if (!startsUp(info.step)) runStep(mModule, info.step);
    } catch (...) {
        reportCurrentException(std::cerr);
    }
}

}  // namespace cs2host
