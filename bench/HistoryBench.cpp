// The store's history as whole processes meet it, on scratch stores of their own:
// - `cs2-host watch`, started once, its lines read from a pipe: in each iteration the bench,
//   a writer process of its own, commits a text set through the store and waits for watch's
//   line. The time from the commit's start until the line arrives is held to 20 ms (a floor
//   that is that bound itself, so the ratio is the share of it used), and shown beside the
//   commit's own time;
// - `cs2-host history --limit 100` on a store that holds 10,000 recorded changes, against
//   `cs2-host get text446` on the same store, each started and waited for once a repetition.
#include "Suites.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "PipedProcess.h"
#include "ProgramPath.h"
#include "ScratchStore.h"
#include "Suite.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreTransaction;

constexpr const char* kHostProgram = "cs2-host";
constexpr const char* kSetting = "text446";
constexpr std::int32_t kTextAttribute = 446;
constexpr std::int32_t kSettingsPath[] = {171, 134};
constexpr double kWatchBoundSeconds = 0.020;
// A line that takes longer than this is taken to be lost: the benchmark fails.
constexpr int kLineWaitMs = 10000;
// A watch just started shows only what is committed after it has looked: the first commits
// are repeated until a line comes.
constexpr int kFirstLineWaitMs = 200;
constexpr int kFirstCommits = 50;
constexpr std::size_t kRecordedChanges = 10000;
constexpr std::size_t kChangesPerTransaction = 100;
constexpr const char* kHistoryLimit = "100";
constexpr std::size_t kHistoryLines = 100;
// Runs of each program; the random interleaving shuffles them among the other program's.
constexpr int kRuns = 101;

NodeKey settingsNode(StoreBackend& store) {
    NodeKey node = store.rootKey();
    for (const std::int32_t id : kSettingsPath) node = store.child(node, id);
    return node;
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A store, the bench's own connection that writes it, and cs2-host watch watching it.
class WatchedStore {
public:
    WatchedStore()
        : mBackend(kez::ctlrsvc::persistlib::openSqliteStore(mStore.path()).backend),
          mNode(settingsNode(*mBackend)),
          mWatch({besideThisProgram(kHostProgram), "--store", mStore.path(), "watch"}) {
        std::string line;
        for (int commit = 0; commit < kFirstCommits && mFailure.empty(); ++commit) {
            write();
            if (mWatch.nextLine(line, kFirstLineWaitMs)) return;
        }
        mFailure = std::string(kHostProgram) + " watch showed none of the first commits";
    }

    const std::string& failure() const noexcept { return mFailure; }

    // Commits a text set and waits for watch's line: the seconds from the commit's start
    // until it returned and until the line came; false when no line came.
    bool change(double& committed, double& shown) {
        const auto start = std::chrono::steady_clock::now();
        write();
        const auto done = std::chrono::steady_clock::now();
        std::string line;
        if (!mWatch.nextLine(line, kLineWaitMs)) return false;
        const auto arrived = std::chrono::steady_clock::now();
        committed = secondsBetween(start, done);
        shown = secondsBetween(start, arrived);
        return true;
    }

private:
    // Each write stores the text the last one did not, so that each is a change.
    void write() { mBackend->setString(mNode, kTextAttribute, kTexts[++mWrites & 1]); }

    const ScratchStore mStore;
    const std::shared_ptr<StoreBackend> mBackend;
    const NodeKey mNode;
    PipedProcess mWatch;
    std::size_t mWrites = 0;
    std::string mFailure;
};

// Registers name, timed by figure (of the commit's and the line's seconds) in each iteration.
template <class Figure>
void measureWatch(const std::string& name, const std::shared_ptr<WatchedStore>& watched, Figure figure) {
    benchmark::RegisterBenchmark(name.c_str(), [watched, figure](benchmark::State& state) {
        if (!watched->failure().empty()) state.SkipWithError(watched->failure().c_str());
        for (auto _ : state) {
            double committed = 0;
            double shown = 0;
            if (!watched->change(committed, shown)) {
                state.SkipWithError("cs2-host watch showed no line for a commit");
                break;
            }
            state.SetIterationTime(figure(committed, shown));
        }
        state.SetItemsProcessed(state.iterations());
    })->UseManualTime();
}

void registerWatch() {
    const auto watched = std::make_shared<WatchedStore>();
    measureWatch("history/watch", watched, [](double, double shown) { return shown; });
    measureWatch("history/watch.commit", watched, [](double committed, double) { return committed; });
    benchmark::RegisterBenchmark("history/watch.bound", [](benchmark::State& state) {
        for (auto _ : state) state.SetIterationTime(kWatchBoundSeconds);
        state.SetItemsProcessed(state.iterations());
    })->UseManualTime();
    addComparison(
        {"watch: commit to line, against the commit", {"history/watch"}, {"history/watch.commit"}, ratioShown()});
    addComparison({"watch: commit to line, against 20 ms",
                   {"history/watch"},
                   {"history/watch.bound"},
                   ratioAtMost(1.0, AllocationRule::Unchecked)});
}

// Makes the store at path with kRecordedChanges changes of text446 recorded, the last one
// leaving the second text.
void makeRecordedStore(const std::string& path) {
    const auto store = kez::ctlrsvc::persistlib::openSqliteStore(path).backend;
    const NodeKey node = settingsNode(*store);
    for (std::size_t made = 0; made < kRecordedChanges;) {
        StoreTransaction transaction(store);
        for (std::size_t i = 0; i < kChangesPerTransaction; ++i, ++made)
            store->setString(node, kTextAttribute, kTexts[made & 1]);
        transaction.commit();
    }
}

// Why output is not what expected says it should be; empty when it is.
std::string whyNot(const Command& command, const std::string& what, bool (*expected)(const std::string&)) {
    std::string output;
    if (!command.run(output)) return what + " failed";
    if (!expected(output)) return what + " printed something else: " + output.substr(0, 200);
    return {};
}

void registerHistory() {
    const auto store = std::make_shared<const ScratchStore>();
    makeRecordedStore(store->path());
    const std::string host = besideThisProgram(kHostProgram);
    const auto history = std::make_shared<const Command>(
        std::vector<std::string>{host, "--store", store->path(), "history", "--limit", kHistoryLimit});
    const auto get =
        std::make_shared<const Command>(std::vector<std::string>{host, "--store", store->path(), "get", kSetting});
    std::string failure = whyNot(*history, "cs2-host history", [](const std::string& output) {
        return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) == kHistoryLines;
    });
    if (failure.empty())
        failure = whyNot(*get, "cs2-host get",
                         [](const std::string& output) { return output.find(kTexts[1]) != std::string::npos; });
    // The store lives as long as the benchmarks.
    const auto setup = [store, failure](benchmark::State& state) {
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    };
    const auto runOrThrow = [](const std::shared_ptr<const Command>& command) {
        return [command](std::size_t) {
            if (!command->run()) throw std::runtime_error("bench: a timed run of cs2-host failed");
        };
    };
    const auto benchmarks =
        compareWithFloor("history/history", "cs2-host history --limit 100, 10000 changes",
                         ratioAtMost(3.0, AllocationRule::Unchecked), setup, runOrThrow(history), runOrThrow(get));
    for (benchmark::internal::Benchmark* benchmark : benchmarks) benchmark->Iterations(1)->Repetitions(kRuns);
}

}  // namespace

void registerHistoryBenchmarks() {
    registerWatch();
    registerHistory();
}

}  // namespace cs2bench
