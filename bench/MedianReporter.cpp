/*
 * Passes each batch of runs to the console, then files the median's figures and any error text
 * under function name and thread count. find and errorOf look up that same pair later, so both
 * answer null for a benchmark not yet reported.
 */
#include "MedianReporter.h"

namespace cs2bench {

namespace {

constexpr const char* kMedian = "median";
constexpr const char* kOperationsPerSecond = "items_per_second";

// A counter the run does not carry reads as 0, which ReportRuns takes as no throughput.
double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
}

}  // namespace

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const Key key{run.run_name.function_name, static_cast<int>(run.threads)};
        if (run.error_occurred) mErrors[key] = run.error_message;
        if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != kMedian) continue;
        const double operationsPerSecond = counter(run, kOperationsPerSecond);
        if (operationsPerSecond <= 0) continue;
        // Turns throughput into time per operation: 2,000,000 items per second give 1e9 / 2e6 =
        // 500 ns.
        mMedians[key] = Figures{1e9 / operationsPerSecond, counter(run, kAllocationsCounter)};
    }
}

const Figures* MedianReporter::find(const Measured& measured) const {
    const auto found = mMedians.find({measured.name, measured.threads});
    return found == mMedians.end() ? nullptr : &found->second;
}

const std::string* MedianReporter::errorOf(const Measured& measured) const {
    const auto found = mErrors.find({measured.name, measured.threads});
    return found == mErrors.end() ? nullptr : &found->second;
}

}  // namespace cs2bench
