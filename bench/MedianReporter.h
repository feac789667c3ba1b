// Google Benchmark's console output as usual, plus the median figures of every benchmark of
// the run, kept for the result table. Used on the main thread only.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Suite.h"

namespace cs2bench {

struct Figures {
    // Wall-clock time per operation, all threads together.
    double nanosecondsPerOperation;
    double allocationsPerOperation;
};

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // The medians of measured, or null when it did not run or failed.
    const Figures* find(const Measured& measured) const;
    // Why measured failed, or null when it did not.
    const std::string* errorOf(const Measured& measured) const;

private:
    using Key = std::pair<std::string, int>;
    std::map<Key, Figures> mMedians;
    std::map<Key, std::string> mErrors;
};

}  // namespace cs2bench
