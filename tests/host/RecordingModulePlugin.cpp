// A plug-in whose module, registered under the real module's name, writes a line to
// standard error for each step called on it and for each operation called on the instance
// it publishes at initialise, and one when the last copy of that instance goes: so a test
// sees in which order the host drives a module and serves through it. Host tests only.
#include <cstdio>
#include <memory>
#include <string>

#include "Interfaces/ModuleName.h"
#include "cs2/IRemAccess.h"
#include "vel2/Module.h"

namespace {

using kez::ctlrsvc::cs2::IRemAccess;

// What every line of this plug-in begins with, so that a test tells them from the host's.
constexpr const char* kPrefix = "recorded: ";

void note(const std::string& line) { std::fprintf(stderr, "%s%s\n", kPrefix, line.c_str()); }

// Notes each operation called on it; getters answer a default value.
class RecordingAccess final : public IRemAccess {
public:
    RecordingAccess() = default;
    RecordingAccess(const RecordingAccess&) = delete;
    RecordingAccess& operator=(const RecordingAccess&) = delete;
    ~RecordingAccess() { note("instance released"); }

    std::string getText446() override { return got<std::string>(__func__); }
    RenderingIntent getRenderingIntent449() override { return got<RenderingIntent>(__func__); }
    std::string getText447() override { return got<std::string>(__func__); }
    RenderingIntent getRenderingIntent450() override { return got<RenderingIntent>(__func__); }
    bool isMonochrome381() override { return got<bool>(__func__); }
    bool getFlag485() override { return got<bool>(__func__); }
    ImageMoireReduction getImageMoireReduction486() override { return got<ImageMoireReduction>(__func__); }
    bool getFlag481() override { return got<bool>(__func__); }
    bool getFlag451() override { return got<bool>(__func__); }
    std::string getText533() override { return got<std::string>(__func__); }
    std::string getText532() override { return got<std::string>(__func__); }
    bool getFlag661() override { return got<bool>(__func__); }
    OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent548() override {
        return got<OverruleEmbeddedProfileIntent>(__func__);
    }
    OverruleEmbeddedProfileIntent getOverruleEmbeddedProfileIntent549() override {
        return got<OverruleEmbeddedProfileIntent>(__func__);
    }
    std::string getText744() override { return got<std::string>(__func__); }
    std::string getText743() override { return got<std::string>(__func__); }
    std::string getText745() override { return got<std::string>(__func__); }
    MaximumCoveragePriority getMaximumCoveragePriority763() override { return got<MaximumCoveragePriority>(__func__); }
    ForceBlackOverprint getForceBlackOverprint597() override { return got<ForceBlackOverprint>(__func__); }
    bool getFlag550() override { return got<bool>(__func__); }

    void setText446(const std::string&) override { note(__func__); }
    void setRenderingIntent449(RenderingIntent) override { note(__func__); }
    void setText447(const std::string&) override { note(__func__); }
    void setRenderingIntent450(RenderingIntent) override { note(__func__); }
    void setMonochrome381(bool) override { note(__func__); }
    void setFlag485(bool) override { note(__func__); }
    void setImageMoireReduction486(ImageMoireReduction) override { note(__func__); }
    void setFlag481(bool) override { note(__func__); }
    void setFlag451(bool) override { note(__func__); }
    void setText533(const std::string&) override { note(__func__); }
    void setText532(const std::string&) override { note(__func__); }
    void setFlag661(bool) override { note(__func__); }
    void setOverruleEmbeddedProfileIntent548(OverruleEmbeddedProfileIntent) override { note(__func__); }
    void setOverruleEmbeddedProfileIntent549(OverruleEmbeddedProfileIntent) override { note(__func__); }
    void setText744(const std::string&) override { note(__func__); }
    void setText743(const std::string&) override { note(__func__); }
    void setText745(const std::string&) override { note(__func__); }
    void setMaximumCoveragePriority763(MaximumCoveragePriority) override { note(__func__); }
    void setForceBlackOverprint597(ForceBlackOverprint) override { note(__func__); }
    void setFlag550(bool) override { note(__func__); }

private:
    template <class Result>
    static Result got(const char* operation) {
        note(operation);
        return Result{};
    }
};

// Notes each step, then confirms it as the framework's default does. Initialise publishes
// a RecordingAccess; terminate withdraws it before its line, so that the instance's last
// line comes before terminate's unless the host still holds a copy.
class RecordingModule final : public kez::iface::vel2::Module {
public:
    RecordingModule() : Module(std::string(kez::ctlrsvc::cs2::kModuleName)) {}

    void initModule() override {
        note(__func__);
        IRemAccess::setInstance(std::make_shared<RecordingAccess>());
        Module::initModule();
    }
    void infraRegisterModule() override {
        note(__func__);
        Module::infraRegisterModule();
    }
    void registerModule() override {
        note(__func__);
        Module::registerModule();
    }
    void connectModule() override {
        note(__func__);
        Module::connectModule();
    }
    void recoverInternalModule() override {
        note(__func__);
        Module::recoverInternalModule();
    }
    void recoverSynchronizeModule() override {
        note(__func__);
        Module::recoverSynchronizeModule();
    }
    void recoverCleanupModule() override {
        note(__func__);
        Module::recoverCleanupModule();
    }
    void startupExternalModule() override {
        note(__func__);
        Module::startupExternalModule();
    }
    void prepareModule() override {
        note(__func__);
        Module::prepareModule();
    }
    void startModule() override {
        note(__func__);
        Module::startModule();
    }
    void stopModule() override {
        note(__func__);
        Module::stopModule();
    }
    void infraStopModule() override {
        note(__func__);
        Module::infraStopModule();
    }
    void disconnectModule() override {
        note(__func__);
        Module::disconnectModule();
    }
    void terminateModule() override {
        IRemAccess::resetInstance();
        note(__func__);
        Module::terminateModule();
    }
};

RecordingModule theModule;

}  // namespace

extern "C" __attribute__((visibility("default"))) kez::iface::vel2::IModule* GetVel2Module(const std::string& name) {
    note("GetVel2Module " + name);
    return kez::iface::vel2::Module::GetModule(name);
}
