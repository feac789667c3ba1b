// The host as a whole process: `cs2-host --store FILE get text446` against the sqlite3 shell
// reading the same value from the same file, against `gsettings get` and `dconf read` reading
// the same text from a dconf database (compiled by `dconf compile`, named by a profile of its
// own, so that no D-Bus is needed), and `cs2-host --version` against `sqlite3 --version`, each
// started and waited for once per repetition, so that the table's figures are medians of
// single whole-process runs. No other connection to the store is open meanwhile, as when a
// person runs either program. Both open the file read-only, as the host's get does.
#include "Suites.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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

namespace fs = std::filesystem;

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
// The GSettings schema (bench/gsettings/) and where its text key lies in dconf.
constexpr const char* kGsettingsProgram = "gsettings";
constexpr const char* kDconfProgram = "dconf";
constexpr const char* kSchema = "example.cs2-remaccess.bench";
constexpr const char* kGsettingsKey = "text";
constexpr const char* kDconfDirectory = "example/cs2-remaccess/bench";
constexpr const char* kDconfKey = "/example/cs2-remaccess/bench/text";
constexpr const char* kSchemaFolder = "/share/glib-2.0/schemas";
// Beside the store: the dconf database, the key file it is compiled from, and its profile.
constexpr const char* kDconfFolder = "dconf";
constexpr const char* kKeyFiles = "keyfiles";
constexpr const char* kKeyFile = "settings";
constexpr const char* kDatabase = "db";
constexpr const char* kProfile = "profile";
// Runs of each program; the random interleaving shuffles them among the other program's.
constexpr int kRuns = 101;

// The host beside this program: bin/ holds both, as lib/ holds the plug-in.
std::string hostBesideThisProgram() {
    const std::string plugin = cs2test::LoadedPlugin::path();
    return plugin.substr(0, plugin.rfind("/lib/")) + "/bin/" + kHostProgram;
}

// Why command cannot stand in the comparison: it fails, or does not print expected. Empty when it can.
std::string whyNotPrinting(const Command& command, const std::string& expected) {
    std::string output;
    if (!command.run(output)) return command.program() + " failed";
    if (output.find(expected) == std::string::npos)
        return command.program() + " did not print \"" + expected + "\": " + output;
    return {};
}

// Makes a dconf database beside the store at path that holds kText under the schema's text key,
// and a profile that names it alone: the variables with which gsettings and dconf read it,
// gsettings through its dconf backend and the schema compiled into the build tree.
std::vector<std::string> dconfHolding(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path() / kDconfFolder;
    fs::create_directories(folder / kKeyFiles);
    std::ofstream(folder / kKeyFiles / kKeyFile) << '[' << kDconfDirectory << "]\ntext='" << kText << "'\n";
    const fs::path database = folder / kDatabase;
    const Command compile({kDconfProgram, "compile", database.string(), (folder / kKeyFiles).string()});
    compile.run();
    std::ofstream(folder / kProfile) << "file-db:" << database.string() << '\n';
    const std::string plugin = cs2test::LoadedPlugin::path();
    const std::string schemas = plugin.substr(0, plugin.rfind("/lib/")) + kSchemaFolder;
    return {std::string("DCONF_PROFILE=") + (folder / kProfile).string(), "GSETTINGS_BACKEND=dconf",
            "GSETTINGS_SCHEMA_DIR=" + schemas};
}

// For the timed runs, where a failure cannot be reported more gently: ends the program.
void runOrThrow(const Command& command) {
    if (!command.run()) throw std::runtime_error(std::string("bench: a timed run of ") + command.program() + " failed");
}

// What one program of a whole-process comparison runs, what it prints, and the variables it
// runs with besides this process's.
struct Invocation {
    std::vector<std::string> words;
    std::string prints;
    std::vector<std::string> environment = {};
};

// host against other, each in single whole-process runs, once both print what they should.
void compareProcesses(const std::string& name, const std::string& label, double limit, Invocation host,
                      Invocation other) {
    const auto hostCommand = std::make_shared<const Command>(std::move(host.words));
    const auto shellCommand =
        std::make_shared<const Command>(std::move(other.words), std::nullopt, std::move(other.environment));
    std::string failure = whyNotPrinting(*hostCommand, host.prints);
    if (failure.empty()) failure = whyNotPrinting(*shellCommand, other.prints);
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
    const Invocation get{{host, "--store", path, "get", kSetting}, kText};
    compareProcesses("host/get", "cs2-host get text446 (whole process)", 1.35, get,
                     {{kShellProgram, "-init", kEmptyStartupFile, kShellReadOnly, path, select}, kText});
    const std::vector<std::string> dconf = dconfHolding(path);
    compareProcesses("host/getAgainstGsettings", "cs2-host get against gsettings get", 1.0, get,
                     {{kGsettingsProgram, "get", kSchema, kGsettingsKey}, kText, dconf});
    compareProcesses("host/getAgainstDconf", "cs2-host get against dconf read", 1.0, get,
                     {{kDconfProgram, "read", kDconfKey}, kText, dconf});
    compareProcesses("host/version", "cs2-host --version (whole process)", 1.2, {{host, kVersionFlag}, kHostVersion},
                     {{kShellProgram, kVersionFlag}, sqlite3_libversion()});
}

}  // namespace cs2bench
