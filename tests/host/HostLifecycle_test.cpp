// cs2-host driving the module's life cycle, and meeting libraries that are not the plug-in.
#include <gmock/gmock.h>

#include <sstream>

#include "HostFixture.h"
#include "vel2/Vel2Control.h"

namespace {

using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class HostLifecycle : public HostFixture {};

// Reads the output in step with steps(): each cycle must give one line per step, in that order, so
// a missing, extra or swapped line fails at the first mismatch.
TEST_F(HostLifecycle, EveryStepIsConfirmedInEachCycleAndTheInstanceLivesFromInitialiseToTerminate) {
    const HostResult result = host({"lifecycle", "--cycles", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        for (const auto& info : kez::iface::vel2::steps()) {
            ASSERT_TRUE(std::getline(lines, line));
            // Only Terminate's own line may already say "none"; the lines of the other steps must
            // say "published".
            const bool withdrawn = info.step == kez::iface::vel2::Step::Terminate;
            // The total must equal the cycle number, so a step confirmed twice in cycle 2 would
            // show 3 and fail. " +" takes padding of any width.
            EXPECT_THAT(line,
                        MatchesRegex("cycle " + std::to_string(cycle) + "  " + info.operation + " +confirmed +total " +
                                     std::to_string(cycle) + "  instance " + (withdrawn ? "none" : "published")));
        }
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_THAT(line, MatchesRegex("unloaded .*/" CS2_LIBRARY_DIR "/libCS2_RemAccess\\.so"));
    // Nothing may follow the unload line, which therefore comes once, after the last cycle.
    EXPECT_FALSE(std::getline(lines, line));
}

struct WrongLibrary {
    const char* name;
    std::string path;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name rather than its raw
// bytes.
void PrintTo(const WrongLibrary& row, std::ostream* out) { *out << row.name; }

class HostWrongLibraries : public HostFixture, public ::testing::WithParamInterface<WrongLibrary> {};

TEST_P(HostWrongLibraries, EndWithExitOneAndSayWhatIsWrong) {
    const HostResult result = host({"--plugin", GetParam().path, "show"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
}

// Runs while kWrongLibraries is initialised, before main.
std::string library(const std::string& file) {
    return (HostProcess::besideTests("../" CS2_LIBRARY_DIR) / file).string();
}

// Each row gets one stage further than the one before: not loaded, loaded without the export,
// export present but the module absent.
const WrongLibrary kWrongLibraries[] = {
    {"Missing", library("libCS2_Absent.so"), "cannot load the plug-in: "},
    {"WithoutTheExport", library("libkez_calls.so"), "is not a plug-in: it has no GetVel2Module"},
    {"WithAnotherModule", library(CS2_OTHER_MODULE_FILE), "has no module \"CS2_RemAccess Module\""},
};

// The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Plugins, HostWrongLibraries, ::testing::ValuesIn(kWrongLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
