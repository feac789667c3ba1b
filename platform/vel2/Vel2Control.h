// The framework's life-cycle steps by number, in the order a framework drives them,
// with their names, and how to call one on a module. Stateless and thread-safe.
#pragma once

#include <array>
#include <cstddef>

#include "KezExport.h"
#include "vel2/IModule.h"

namespace kez::iface::vel2 {

enum class Step : std::size_t {
    Init,
    InfraRegister,
    Register,
    Connect,
    RecoverInternal,
    RecoverSynchronize,
    RecoverCleanup,
    StartupExternal,
    Prepare,
    Start,
    Stop,
    InfraStop,
    Disconnect,
    Terminate,
};

constexpr std::size_t kStepCount = 14;

struct StepInfo {
    Step step;
    const char* operation;  // the IModule operation, e.g. "initModule"
    void (IModule::*call)();
};

// All steps in framework order.
KEZ_EXPORT const std::array<StepInfo, kStepCount>& steps() noexcept;

KEZ_EXPORT const StepInfo& stepInfo(Step step) noexcept;

}  // namespace kez::iface::vel2
