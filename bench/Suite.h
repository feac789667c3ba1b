// The suite's shared pieces: how a benchmark is registered and timed, and the comparisons
// that the result table holds each operation to. Everything is registered on the main
// thread before the first benchmark runs and only read afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"

namespace cs2bench {

inline constexpr const char* kAllocationsCounter = "allocs/op";

// The texts the text benchmarks store; a write benchmark alternates between the two. Longer
// than a string's inline buffer, so that every copy of a text shows as an allocation.
inline const std::string kTexts[2] = {"a text longer than a string's inline buffer",
                                      "another text, as long as the first one is"};

// One benchmark's figures: the benchmark's name and the number of threads that ran it.
struct Measured {
    std::string name;
    int threads = 1;
};

enum class AllocationRule { Unchecked, None, SameAsFloor };

// What an operation is held to against its floor: a time ratio at most, or a speedup or a
// throughput (both the floor's time over the operation's) at least; without a limit the
// figure is only shown. With a ceiling, the limit is that share of the ceiling pair's speedup
// in the same run.
struct Target {
    enum class Kind { TimeRatio, Speedup, Throughput };
    struct Ceiling {
        Measured operation;
        Measured floor;
    };
    Kind kind;
    std::optional<double> limit;
    AllocationRule allocations;
    std::shared_ptr<const Ceiling> ceiling = nullptr;
};

inline Target ratioAtMost(double limit, AllocationRule allocations) {
    return {Target::Kind::TimeRatio, limit, allocations};
}
inline Target speedupAtLeast(double limit) { return {Target::Kind::Speedup, limit, AllocationRule::Unchecked}; }
inline Target ratioShown() { return {Target::Kind::TimeRatio, std::nullopt, AllocationRule::Unchecked}; }
inline Target speedupShown() { return {Target::Kind::Speedup, std::nullopt, AllocationRule::Unchecked}; }
inline Target speedupAtLeastShareOf(double share, Target::Ceiling ceiling) {
    return {Target::Kind::Speedup, share, AllocationRule::Unchecked, std::make_shared<const Target::Ceiling>(ceiling)};
}
inline Target throughputAtLeast(double limit) { return {Target::Kind::Throughput, limit, AllocationRule::Unchecked}; }
inline Target throughputShown() { return {Target::Kind::Throughput, std::nullopt, AllocationRule::Unchecked}; }

struct Comparison {
    std::string label;
    Measured operation;
    Measured floor;
    Target target;
};

const std::vector<Comparison>& comparisons();
void addComparison(Comparison comparison);

// Times body(0), body(1), ... on this thread; reports operations per second (all threads
// together) and allocations per operation.
template <class Body>
void timeLoop(benchmark::State& state, Body& body) {
    const std::uint64_t before = allocationsOnThisThread();
    std::size_t i = 0;
    for (auto _ : state) body(i++);
    state.counters[kAllocationsCounter] =
        benchmark::Counter(static_cast<double>(allocationsOnThisThread() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

// Registers name: setup once before each repetition (given the state when it takes one, to
// report an error), then body timed in wall-clock time.
template <class Setup, class Body>
benchmark::internal::Benchmark* measure(const std::string& name, Setup setup, Body body) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [setup, body](benchmark::State& state) mutable {
                                            if constexpr (std::is_invocable_v<Setup&, benchmark::State&>)
                                                setup(state);
                                            else
                                                setup();
                                            timeLoop(state, body);
                                        })
        ->UseRealTime();
}

// Registers name and its floor, name + kFloorSuffix, with the same setup, and holds the
// operation to the floor. Answers both benchmarks, operation first, for further settings.
inline constexpr const char* kFloorSuffix = ".floor";
template <class Setup, class Operation, class Floor>
std::array<benchmark::internal::Benchmark*, 2> compareWithFloor(const std::string& name, const std::string& label,
                                                                Target target, Setup setup, Operation operation,
                                                                Floor floor) {
    const std::string floorName = name + kFloorSuffix;
    addComparison({label, {name}, {floorName}, target});
    return {measure(name, setup, operation), measure(floorName, setup, floor)};
}

// For benchmarks that need no setup.
inline void noSetup() {}

}  // namespace cs2bench
