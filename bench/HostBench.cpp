// The host as a whole process: `cs2-host --store FILE get text446` against the sqlite3 shell
// reading the same value from the same file, and `cs2-host --version` against
// `sqlite3 --version`, each started and waited for once per repetition, so that the table's
// figures are medians of single whole-process runs. No other connection to the store is
// open meanwhile, as when a person runs either program. Both open the file read-only, as
// the host's get does.
#include "Suites.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "RawSqlite.h"
#include "Suite.h"
#include "persist/PersistControl.h"
#include "support/LoadedPlugin.h"

namespace cs2bench {

namespace {

constexpr const char* kHostProgram = "cs2-host";
constexpr const char* kShellProgram = "sqlite3";
constexpr const char* kSetting = "text446";
constexpr std::int32_t kTextAttribute = 446;
constexpr const char* kText = "the text that both programs read";
constexpr const char* kShellReadOnly = "-readonly";
// The shell's start-up file: one with nothing in it, so that a personal ~/.sqliterc stays out.
constexpr const char* kEmptyStartupFile = "/dev/null";
constexpr const char* kVersionFlag = "--version";
// What cs2-host --version prints first; the shell starts with SQLite's version.
constexpr const char* kHostVersion = "cs2-host ";
// Runs of each program; the random interleaving shuffles them among the other program's.
constexpr int kRuns = 101;

// The host beside this program: bin/ holds both, as lib/ holds the plug-in.
std::string hostBesideThisProgram() {
    const std::string plugin = cs2test::LoadedPlugin::path();
    return plugin.substr(0, plugin.rfind("/lib/")) + "/bin/" + kHostProgram;
}

// Why command cannot stand in the comparison: it fails, or does not print expected. Empty when it can.
std::string whyNotPrinting(const Command& command, const std::string& program, const std::string& expected) {
    std::string output;
    if (!command.run(output)) return program + " failed";
    if (output.find(expected) == std::string::npos) return program + " did not print \"" + expected + "\": " + output;
    return {};
}

// For the timed runs, where a failure cannot be reported more gently: ends the program.
void runOrThrow(const Command& command) {
    if (!command.run()) throw std::runtime_error(std::string("bench: a timed run of ") + command.program() + " failed");
}

// What one program of a whole-process comparison runs and what it prints.
struct Invocation {
    std::vector<std::string> words;
    std::string prints;
};

// host against shell, each in single whole-process runs, once both print what they should.
void compareProcesses(const std::string& name, const std::string& label, double limit, Invocation host,
                      Invocation shell) {
    const auto hostCommand = std::make_shared<const Command>(std::move(host.words));
    const auto shellCommand = std::make_shared<const Command>(std::move(shell.words));
    std::string failure = whyNotPrinting(*hostCommand, kHostProgram, host.prints);
    if (failure.empty()) failure = whyNotPrinting(*shellCommand, kShellProgram, shell.prints);
    const auto setup = [failure](benchmark::State& state) {
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    };
    const auto benchmarks = compareWithFloor(
        name, label, ratioAtMost(limit, AllocationRule::Unchecked), setup,
        [hostCommand](std::size_t) { runOrThrow(*hostCommand); },
        [shellCommand](std::size_t) { runOrThrow(*shellCommand); });
    for (benchmark::internal::Benchmark* benchmark : benchmarks) benchmark->Iterations(1)->Repetitions(kRuns);
}

}  // namespace

void registerHostBenchmarks(const std::string& path) {
    // A get does not make a missing store: opening one for writing does, if need be.
    kez::ctlrsvc::persistlib::openSqliteStore(path);
    std::int64_t node = 0;
    {
        RawSqlite store(path);
        node = store.settingsNodeKey();
        store.upsertText(node, kTextAttribute, kText);
    }
    const std::string select = "SELECT text FROM attributes WHERE node = " + std::to_string(node) +
                               " AND id = " + std::to_string(kTextAttribute);
    const std::string host = hostBesideThisProgram();
    compareProcesses("host/get", "cs2-host get text446 (whole process)", 1.3,
                     {{host, "--store", path, "get", kSetting}, kText},
                     {{kShellProgram, "-init", kEmptyStartupFile, kShellReadOnly, path, select}, kText});
    compareProcesses("host/version", "cs2-host --version (whole process)", 1.2, {{host, kVersionFlag}, kHostVersion},
                     {{kShellProgram, kVersionFlag}, sqlite3_libversion()});
}

}  // namespace cs2bench
