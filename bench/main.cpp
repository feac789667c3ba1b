// The benchmark program: runs every benchmark group (Google Benchmark's flags apply), each on
// the plug-in loaded on its store, then prints each operation against its floor from the
// medians of this run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "BenchSession.h"
#include "MedianReporter.h"
#include "ResultTable.h"
#include "ScratchStore.h"
#include "Suites.h"
#include "persist/PersistControl.h"

namespace {

// Runs the benchmarks that registerGroup registers, then forgets them: the next group's
// session replaces the one they refer to.
template <class Register>
void runGroup(cs2bench::MedianReporter& reporter, Register registerGroup) {
    registerGroup();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    cs2bench::MedianReporter reporter;
    {
        cs2bench::BenchSession session(kez::ctlrsvc::persistlib::openMemoryStore());
        runGroup(reporter, [&session] {
            cs2bench::registerMemoryStoreBenchmarks(session);
            cs2bench::registerConversionBenchmarks();
            cs2bench::registerRecordBenchmarks();
            cs2bench::registerGSettingsBenchmarks(session);
            cs2bench::registerThreadScalingBenchmarks(session);
            cs2bench::registerMixedLoadBenchmarks(session);
        });
    }
    {
        const cs2bench::ScratchStore store;
        {
            cs2bench::BenchSession session(kez::ctlrsvc::persistlib::openSqliteStore(store.path()).backend);
            runGroup(reporter, [&session, &store] {
                cs2bench::registerSqliteBenchmarks(session, store.path());
                cs2bench::registerDurableSetBenchmarks(session, store.path());
                cs2bench::registerServeBenchmarks(session);
            });
        }
        // With the session's connections closed, so that each program opens the store alone.
        runGroup(reporter, [&store] {
            cs2bench::registerHostBenchmarks(store.path());
            cs2bench::registerStoreProcessBenchmarks();
            cs2bench::registerLargeStoreBenchmarks();
            cs2bench::registerHistoryBenchmarks();
        });
    }
    cs2bench::printResultTable(std::cout, reporter);
    benchmark::Shutdown();
    return 0;
}
