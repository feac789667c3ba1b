/*
 * Keeps a process-wide table from module names to live module objects and supplies the default
 * life-cycle steps. Construction enters a module, destruction removes it, and GetModule looks it
 * up, with one mutex guarding the table throughout. Each default step does nothing but confirm
 * itself, and confirm counts confirmations per step for confirmations to read.
 */
#include "vel2/Module.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "calls/src/Recording.h"

namespace kez::iface::vel2 {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Module*> modules;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Builds the recorded name by raising the operation's first letter: "initModule" becomes
// "vel2.confirmInitModule". The arithmetic works only for a lower-case ASCII first letter, which
// holds for the names in the step table.
std::string confirmationName(Step step) {
    std::string operation = stepInfo(step).operation;
    operation[0] = static_cast<char>(operation[0] - 'a' + 'A');
    return "vel2.confirm" + operation;
}

}  // namespace

Module::Module(const std::string& name) : mName(name) {
    if (calls::active()) calls::record("vel2.Module", "name=" + name);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace leaves an existing entry alone, so a duplicate name throws and the earlier module
    // stays registered. The destructor does not run for the object whose constructor threw.
    if (!r.modules.emplace(mName, this).second)
        throw std::logic_error("a module named \"" + mName + "\" is already registered");
}

Module::~Module() {
    if (calls::active()) calls::recordQuietly("vel2.~Module", "name=" + mName);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.modules.find(mName);
    if (found != r.modules.end() && found->second == this) r.modules.erase(found);
}

// The table does not own its modules: the pointer outlives the lock but not the module, so the
// caller must keep the module alive while using it.
IModule* Module::GetModule(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.modules.find(name);
    return found == r.modules.end() ? nullptr : found->second;
}

unsigned Module::confirmations(Step step) const noexcept { return mConfirmations[static_cast<std::size_t>(step)]; }

void Module::confirm(Step step) {
    if (calls::active()) calls::record(confirmationName(step));
    ++mConfirmations[static_cast<std::size_t>(step)];
}

void Module::initModule() { confirmInitModule(); }
void Module::infraRegisterModule() { confirmInfraRegisterModule(); }
void Module::registerModule() { confirmRegisterModule(); }
void Module::connectModule() { confirmConnectModule(); }
void Module::recoverInternalModule() { confirmRecoverInternalModule(); }
void Module::recoverSynchronizeModule() { confirmRecoverSynchronizeModule(); }
void Module::recoverCleanupModule() { confirmRecoverCleanupModule(); }
void Module::startupExternalModule() { confirmStartupExternalModule(); }
void Module::prepareModule() { confirmPrepareModule(); }
void Module::startModule() { confirmStartModule(); }
void Module::stopModule() { confirmStopModule(); }
void Module::infraStopModule() { confirmInfraStopModule(); }
void Module::disconnectModule() { confirmDisconnectModule(); }
void Module::terminateModule() { confirmTerminateModule(); }

}  // namespace kez::iface::vel2
