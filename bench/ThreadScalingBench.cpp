// Reads through the published instance from 1, 2, 4 and 8 threads at once, all on the one
// settings node of the memory store: the throughput of all threads together against that
// of one thread in the same run. Beside them, the same store read with nothing shared at
// all, each thread on a store of its own: what the machine itself allows, and so the
// ceiling that the shared store's speedup is held to a share of.
#include "Suites.h"

#include <string>

#include "Suite.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;

constexpr int kThreadCounts[] = {1, 2, 4, 8};
constexpr int kHeldThreadCount = 8;
// Of the speedup that threads on stores of their own reach in the same run.
constexpr double kHeldShare = 0.85;
constexpr const char* kPrivateStores = "threads/privateStores";
constexpr std::int32_t kFlagAttribute = 485;
constexpr std::int32_t kNodeId = 134;
// Each repetition starts its threads anew, and a thread's first milliseconds on a core that
// was idle run slow while the core wakes up. Windows this long keep that out of the figures
// of steady reading, whatever --benchmark_min_time says; for 1 thread as for 8.
constexpr double kWindowSeconds = 0.2;
constexpr int kRepetitions = 15;

// Runs benchmark from each thread count and sets each count's throughput against one
// thread's; when held, kHeldThreadCount threads are held to kHeldShare of the ceiling.
void runFromThreads(benchmark::internal::Benchmark* benchmark, const std::string& name, const std::string& label,
                    bool held) {
    benchmark->MinTime(kWindowSeconds)->Repetitions(kRepetitions);
    for (const int threads : kThreadCounts) {
        benchmark->Threads(threads);
        if (threads == 1) continue;
        Target target = speedupShown();
        if (held && threads == kHeldThreadCount)
            target = speedupAtLeastShareOf(kHeldShare, {{kPrivateStores, threads}, {kPrivateStores, 1}});
        addComparison({label + ", " + std::to_string(threads) + " threads", {name, threads}, {name, 1}, target});
    }
}

template <class Setup, class Body>
void readFromThreads(const std::string& name, const std::string& label, Setup setup, Body body) {
    runFromThreads(measure(name, setup, body), name, label, true);
}

// The same read with each thread on a memory store of its own, made by the thread.
void readPrivateStores(const std::string& name, const std::string& label) {
    using kez::ctlrsvc::persistlib::NodeKey;
    benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(name.c_str(), [](benchmark::State& state) {
        const auto opened = kez::ctlrsvc::persistlib::openMemoryStore();
        auto& store = *opened;
        const NodeKey node = store.child(store.rootKey(), kNodeId);
        store.setBool(node, kFlagAttribute, true);
        auto body = [&store, node](std::size_t) { benchmark::DoNotOptimize(store.getBool(node, kFlagAttribute)); };
        timeLoop(state, body);
    });
    runFromThreads(benchmark->UseRealTime(), name, label, false);
}

}  // namespace

void registerThreadScalingBenchmarks(BenchSession& session) {
    IRemAccess* const access = &session.remAccess();
    readFromThreads(
        "threads/getFlag485", "flag get", [access] { access->setFlag485(true); },
        [access](std::size_t) { benchmark::DoNotOptimize(access->getFlag485()); });
    readFromThreads(
        "threads/getText446", "text get", [access] { access->setText446(kTexts[0]); },
        [access](std::size_t) { benchmark::DoNotOptimize(access->getText446()); });
    readPrivateStores(kPrivateStores, "flag get, a store per thread");
}

}  // namespace cs2bench
