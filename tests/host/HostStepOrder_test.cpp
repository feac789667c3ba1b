// The order in which cs2-host drives the module and serves through it, as a plug-in sees it
// that records each step called on its module and each call on the instance it publishes
// (RecordingModulePlugin.cpp), on the host's standard error.
#include <gmock/gmock.h>

#include <sstream>

#include "HostFixture.h"
#include "vel2/Vel2Control.h"

namespace {

using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;

// What the plug-in's lines begin with.
constexpr const char* kPrefix = "recorded: ";
constexpr const char* kReleased = "instance released";

// The plug-in's lines on err, without their prefix; the host's own lines are left out.
std::vector<std::string> recorded(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(kPrefix, 0) == 0) lines.push_back(line.substr(std::string(kPrefix).size()));
    return lines;
}

std::string recordingPlugin() {
    return (HostProcess::besideTests("../" CS2_LIBRARY_DIR) / CS2_RECORDING_MODULE_FILE).string();
}

class HostStepOrder : public HostFixture {};

TEST_F(HostStepOrder, AGetIsServedAfterStartAndBeforeStopAndTheHostLetsTheInstanceGoBeforeTerminate) {
    const HostResult got = host({"--plugin", recordingPlugin(), "get", "text446"});
    ASSERT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(recorded(got.err),
              (std::vector<std::string>{"GetVel2Module CS2_RemAccess Module", "initModule", "infraRegisterModule",
                                        "registerModule", "connectModule", "recoverInternalModule",
                                        "recoverSynchronizeModule", "recoverCleanupModule", "startupExternalModule",
                                        "prepareModule", "startModule", "getText446", "stopModule", "infraStopModule",
                                        "disconnectModule", kReleased, "terminateModule"}));
}

TEST_F(HostStepOrder, LifecycleRunsEveryStepInFrameworkOrderInEachCycleAndServesNothing) {
    const HostResult cycled = host({"--plugin", recordingPlugin(), "lifecycle", "--cycles", "2"});
    ASSERT_EQ(cycled.exitCode, 0) << cycled.err;
    std::vector<std::string> expected{"GetVel2Module CS2_RemAccess Module"};
    for (int cycle = 1; cycle <= 2; ++cycle) {
        for (const auto& info : kez::iface::vel2::steps()) {
            if (info.step == kez::iface::vel2::Step::Terminate) expected.push_back(kReleased);
            expected.push_back(info.operation);
        }
    }
    EXPECT_EQ(recorded(cycled.err), expected);
}

}  // namespace
