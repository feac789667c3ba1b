// The framework's module base: registers itself under its name for GetModule, gives every
// step a default that confirms it, and counts each step's confirmations so that the
// framework (or a host playing it) sees which steps were confirmed. Registry is thread-safe.
#pragma once

#include <array>
#include <string>

#include "KezExport.h"
#include "vel2/IModule.h"
#include "vel2/Vel2Control.h"

namespace kez::iface::vel2 {

class KEZ_EXPORT Module : public IModule {
public:
    // Registers the module under name; a second live module of the same name is refused.
    explicit Module(const std::string& name);
    // Withdraws the registration.
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The live module registered under name, or null.
    static IModule* GetModule(const std::string& name);

    const std::string& name() const noexcept { return mName; }
    // How often step has been confirmed since construction.
    unsigned confirmations(Step step) const noexcept;

    void initModule() override;
    void infraRegisterModule() override;
    void registerModule() override;
    void connectModule() override;
    void recoverInternalModule() override;
    void recoverSynchronizeModule() override;
    void recoverCleanupModule() override;
    void startupExternalModule() override;
    void prepareModule() override;
    void startModule() override;
    void stopModule() override;
    void infraStopModule() override;
    void disconnectModule() override;
    void terminateModule() override;

protected:
    void confirmInitModule() { confirm(Step::Init); }
    void confirmInfraRegisterModule() { confirm(Step::InfraRegister); }
    void confirmRegisterModule() { confirm(Step::Register); }
    void confirmConnectModule() { confirm(Step::Connect); }
    void confirmRecoverInternalModule() { confirm(Step::RecoverInternal); }
    void confirmRecoverSynchronizeModule() { confirm(Step::RecoverSynchronize); }
    void confirmRecoverCleanupModule() { confirm(Step::RecoverCleanup); }
    void confirmStartupExternalModule() { confirm(Step::StartupExternal); }
    void confirmPrepareModule() { confirm(Step::Prepare); }
    void confirmStartModule() { confirm(Step::Start); }
    void confirmStopModule() { confirm(Step::Stop); }
    void confirmInfraStopModule() { confirm(Step::InfraStop); }
    void confirmDisconnectModule() { confirm(Step::Disconnect); }
    void confirmTerminateModule() { confirm(Step::Terminate); }

private:
    void confirm(Step step);

    std::string mName;
    std::array<unsigned, kStepCount> mConfirmations{};
};

}  // namespace kez::iface::vel2
