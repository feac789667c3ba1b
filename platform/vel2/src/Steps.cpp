/*
 * Holds the one table that ties each life-cycle step to its operation name and its IModule member
 * function. steps gives the whole table for walking in order, and stepInfo gives the entry of a
 * single step.
 */
#include "vel2/Vel2Control.h"

namespace kez::iface::vel2 {

namespace {

// An entry's index must equal the numeric value of its Step, because stepInfo indexes directly,
// with no search or range check. Reordering the rows without the enumeration would pair steps with
// the wrong operations.
const std::array<StepInfo, kStepCount> kSteps = {{
    {Step::Init, "initModule", &IModule::initModule},
    {Step::InfraRegister, "infraRegisterModule", &IModule::infraRegisterModule},
    {Step::Register, "registerModule", &IModule::registerModule},
    {Step::Connect, "connectModule", &IModule::connectModule},
    {Step::RecoverInternal, "recoverInternalModule", &IModule::recoverInternalModule},
    {Step::RecoverSynchronize, "recoverSynchronizeModule", &IModule::recoverSynchronizeModule},
    {Step::RecoverCleanup, "recoverCleanupModule", &IModule::recoverCleanupModule},
    {Step::StartupExternal, "startupExternalModule", &IModule::startupExternalModule},
    {Step::Prepare, "prepareModule", &IModule::prepareModule},
    {Step::Start, "startModule", &IModule::startModule},
    {Step::Stop, "stopModule", &IModule::stopModule},
    {Step::InfraStop, "infraStopModule", &IModule::infraStopModule},
    {Step::Disconnect, "disconnectModule", &IModule::disconnectModule},
    {Step::Terminate, "terminateModule", &IModule::terminateModule},
}};

}  // namespace

const std::array<StepInfo, kStepCount>& steps() noexcept { return kSteps; }

const StepInfo& stepInfo(Step step) noexcept { return kSteps[static_cast<std::size_t>(step)]; }

}  // namespace kez::iface::vel2
