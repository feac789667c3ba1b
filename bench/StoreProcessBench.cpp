// The store as whole processes meet it, each run started and waited for once per
// repetition, on scratch stores of their own with no other connection open:
// - `cs2-host set text446=...` against cs2_bench_set (bench/MinimalSet.cpp), a program that
//   makes the same write through a connection set up as the store's are and nothing else;
//   each run writes the text the last one did not; beside it, shown only, cs2-host's
//   start-up alone (describe, which opens no store) against the same floor;
// - `cs2-host get text447` on a store that also holds a 1 MiB text against the same on a
//   store of short texts: what opening a store costs must not grow with what it holds.
#include "Suites.h"

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "ProgramPath.h"
#include "ScratchStore.h"
#include "Suite.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;

constexpr const char* kHostProgram = "cs2-host";
constexpr const char* kFloorProgram = "cs2_bench_set";
constexpr const char* kReadSetting = "text447";
constexpr std::int32_t kTextAttribute = 446;
constexpr std::int32_t kReadAttribute = 447;
constexpr const char* kReadText = "the text both stores hold";
constexpr std::size_t kLargeText = std::size_t{1} << 20;
constexpr std::int32_t kSettingsPath[] = {171, 134};
// Runs of each program; the random interleaving shuffles them among the other program's.
constexpr int kRuns = 101;

// Makes the store at path with text446 holding text446 and text447 holding kReadText.
void makeStore(const std::string& path, const std::string& text446) {
    const auto store = openSqliteStore(path).backend;
    auto node = store->rootKey();
    for (const std::int32_t id : kSettingsPath) node = store->child(node, id);
    store->setString(node, kTextAttribute, text446);
    store->setString(node, kReadAttribute, kReadText);
}

// For the timed runs, where a failure cannot be reported more gently: ends the program.
void runOrThrow(const Command& command) {
    if (!command.run()) throw std::runtime_error(std::string("bench: a timed run of ") + command.program() + " failed");
}

// The two commands a write alternates between, one for each text.
using Alternating = std::vector<std::shared_ptr<const Command>>;

Alternating alternating(const std::vector<std::string>& before, const std::string& prefix) {
    Alternating commands;
    for (const std::string& text : kTexts) {
        std::vector<std::string> words = before;
        words.push_back(prefix + text);
        commands.push_back(std::make_shared<const Command>(std::move(words)));
    }
    return commands;
}

void registerSets(const std::shared_ptr<const ScratchStore>& store) {
    makeStore(store->path(), kTexts[0]);
    const Alternating host =
        alternating({besideThisProgram(kHostProgram), "--store", store->path(), "set"}, "text446=");
    const Alternating floor = alternating({besideThisProgram(kFloorProgram), store->path()}, "");
    // Shared by both programs' runs: each writes the text the run before did not.
    const auto runs = std::make_shared<std::size_t>(0);
    const auto run = [store, runs](const Alternating& commands) {
        return [store, runs, commands](std::size_t) { runOrThrow(*commands[++*runs & 1]); };
    };
    const auto sets = compareWithFloor("process/set", "cs2-host set text446 (whole process)",
                                       ratioAtMost(1.30, AllocationRule::Unchecked), noSetup, run(host), run(floor));
    // What of the set is cs2-host's start-up alone: a command that opens no store and loads
    // no plug-in, against the same floor.
    const auto startUp = std::make_shared<const Command>(
        std::vector<std::string>{besideThisProgram(kHostProgram), "describe", kReadSetting});
    const auto started = compareWithFloor(
        "process/startUp", "cs2-host describe (start-up, no store)", ratioShown(), noSetup,
        [startUp](std::size_t) { runOrThrow(*startUp); }, run(floor));
    for (const auto& pair : {sets, started})
        for (benchmark::internal::Benchmark* benchmark : pair) benchmark->Iterations(1)->Repetitions(kRuns);
}

void registerLargeStoreGets() {
    const auto small = std::make_shared<const ScratchStore>();
    const auto large = std::make_shared<const ScratchStore>();
    makeStore(small->path(), kTexts[0]);
    makeStore(large->path(), std::string(kLargeText, 'x'));
    const auto get = [](const std::shared_ptr<const ScratchStore>& store) {
        return std::make_shared<const Command>(
            std::vector<std::string>{besideThisProgram(kHostProgram), "--store", store->path(), "get", kReadSetting});
    };
    const auto onLarge = get(large);
    const auto onSmall = get(small);
    std::string failure;
    for (const auto& command : {onLarge, onSmall}) {
        std::string output;
        if (!command->run(output) || output.find(kReadText) == std::string::npos)
            failure = std::string(kHostProgram) + " get did not print the stored text: " + output;
    }
    const auto setup = [failure](benchmark::State& state) {
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    };
    const auto benchmarks = compareWithFloor(
        "process/getBesideLargeText", "cs2-host get beside a 1 MiB text", ratioAtMost(1.10, AllocationRule::Unchecked),
        setup, [large, onLarge](std::size_t) { runOrThrow(*onLarge); },
        [small, onSmall](std::size_t) { runOrThrow(*onSmall); });
    for (benchmark::internal::Benchmark* benchmark : benchmarks) benchmark->Iterations(1)->Repetitions(kRuns);
}

}  // namespace

void registerStoreProcessBenchmarks() {
    registerSets(std::make_shared<const ScratchStore>());
    registerLargeStoreGets();
}

}  // namespace cs2bench
