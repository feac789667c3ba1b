/*
 * Prints the registered comparisons as a table, with a closing count of the targets that held.
 * Each comparison is matched with the medians held for its operation and its floor; the two give a
 * ratio, the ratio and the allocation counts give a verdict, and all of it is turned to text for
 * one row. A comparison lacking either median gives a failure row or no row. The medians must be
 * complete before printing, because a target's limit may itself depend on another pair measured in
 * the same run.
 */
#include "ResultTable.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace cs2bench {

namespace {

// All eight columns take strings, so the heading, the rule and the rows can share this format. The
// widths are minimums: a longer text pushes the rest of its row to the right and is not cut to the
// column.
constexpr const char* kRowFormat = "| %-44s | %12s | %12s | %-22s | %9s | %12s | %-30s | %-7s |\n";
// Allocation counts closer than this are the same count.
constexpr double kAllocationTolerance = 0.01;

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// For example, 987.6 prints as 987.60 and 1234.6 as 1235.
std::string nanoseconds(double value) { return formatted(value < 1000 ? "%.2f" : "%.0f", value); }

// How a target names its bound, in the order of Target::Kind.
constexpr const char* kBounds[] = {"ratio <= ", "speedup >= ", "throughput >= "};

std::string ratioText(const Comparison& comparison, double ratio) {
    if (comparison.target.kind == Target::Kind::TimeRatio) return formatted("%.3f", ratio);
    std::string text = formatted("%.2fx", ratio);
    if (comparison.target.kind == Target::Kind::Speedup && comparison.operation.threads != 1)
        text += formatted(" (%.2f/thread)", ratio / comparison.operation.threads);
    return text;
}

// The speedup of the target's ceiling pair in this run; NaN, which meets no limit, when the
// pair did not run.
double ceilingOf(const Target& target, const MedianReporter& medians) {
    // The ceiling is read without a test here, so callers must first check that the target has
    // one.
    const Figures* operation = medians.find(target.ceiling->operation);
    const Figures* floor = medians.find(target.ceiling->floor);
    if (operation == nullptr || floor == nullptr) return std::nan("");
    return floor->nanosecondsPerOperation / operation->nanosecondsPerOperation;
}

// The target's limit in this run.
double limitOf(const Target& target, const MedianReporter& medians) {
    // With a limit of 0.80 and a ceiling pair that reached 3.50x, the operation must reach 2.80.
    // The limit must be set: ratioMet returns before calling this when it is not.
    return target.ceiling ? *target.limit * ceilingOf(target, medians) : *target.limit;
}

std::string targetText(const Target& target, const MedianReporter& medians) {
    std::string text;
    if (target.limit) {
        // The enumerator's value is the index, so a new kind needs its text at the matching place
        // in kBounds.
        text = kBounds[static_cast<int>(target.kind)] + formatted("%.2f", *target.limit);
        // Shows the factors and not their product, as in "speedup >= 0.80 x 3.50".
        if (target.ceiling) text += formatted(" x %.2f", ceilingOf(target, medians));
    }
    switch (target.allocations) {
        case AllocationRule::Unchecked:
            break;
        case AllocationRule::None:
            text += ", 0 allocs";
            break;
        case AllocationRule::SameAsFloor:
            text += ", allocs = floor";
            break;
    }
    // Empty only when there is neither a limit nor an allocation rule, the same case in which
    // printResultTable gives "-" for a verdict.
    return text.empty() ? "(shown only)" : text;
}

bool allocationsMet(AllocationRule rule, const Figures& operation, const Figures& floor) {
    switch (rule) {
        case AllocationRule::Unchecked:
            return true;
        case AllocationRule::None:
            // Exactly zero, with no tolerance: even a small fraction of an allocation per
            // operation misses.
            return operation.allocationsPerOperation == 0;
        case AllocationRule::SameAsFloor:
            // 2.004 against 2.000 counts as the same, 2.02 against 2.00 does not, and fewer
            // allocations than the floor's miss as well as more.
            return std::fabs(operation.allocationsPerOperation - floor.allocationsPerOperation) < kAllocationTolerance;
    }
    return false;
}

// The operation's time over the floor's, or for a speedup the floor's over the operation's.
double ratioOf(const Comparison& comparison, const Figures& operation, const Figures& floor) {
    // 50 ns against a floor of 100 ns is a time ratio of 0.5, but a speedup or throughput of 2.
    return comparison.target.kind == Target::Kind::TimeRatio
               ? operation.nanosecondsPerOperation / floor.nanosecondsPerOperation
               : floor.nanosecondsPerOperation / operation.nanosecondsPerOperation;
}

bool ratioMet(const Target& target, const MedianReporter& medians, double ratio) {
    if (!target.limit) return true;
    const double limit = limitOf(target, medians);
    // A NaN limit makes both comparisons false, so a target whose ceiling pair did not run is
    // missed.
    return target.kind == Target::Kind::TimeRatio ? ratio <= limit : ratio >= limit;
}

// A comparison whose benchmarks failed shows as a row that says why, and counts as missed;
// one that did not run (filtered out) does not show. True when it failed.
bool printFailure(std::ostream& out, const Comparison& comparison, const MedianReporter& medians) {
    const std::string* error = medians.errorOf(comparison.operation);
    if (error == nullptr) error = medians.errorOf(comparison.floor);
    if (error == nullptr) return false;
    out << "| " << comparison.label << " | FAILED: " << *error << '\n';
    return true;
}

void printRule(std::ostream& out) {
    char line[512];
    // Empty strings leave just the bars and the padding, so the rule follows the widths in
    // kRowFormat without repeating them.
    std::snprintf(line, sizeof line, kRowFormat, "", "", "", "", "", "", "", "");
    std::string rule = line;
    for (char& c : rule)
        if (c == ' ') c = '-';
    out << rule;
}

}  // namespace

void printResultTable(std::ostream& out, const MedianReporter& medians) {
    char line[512];
    std::snprintf(line, sizeof line, kRowFormat, "operation", "median ns/op", "floor ns/op", "ratio", "allocs/op",
                  "floor allocs", "target", "verdict");
    out << '\n' << line;
    printRule(out);
    int held = 0;
    int met = 0;
    for (const Comparison& comparison : comparisons()) {
        const Figures* operation = medians.find(comparison.operation);
        const Figures* floor = medians.find(comparison.floor);
        if (operation == nullptr || floor == nullptr) {
            // A failure raises held but not met, whatever its target checks; a comparison that was
            // filtered out changes neither.
            held += printFailure(out, comparison, medians) ? 1 : 0;
            continue;
        }
        const double ratio = ratioOf(comparison, *operation, *floor);
        const bool checked = comparison.target.limit || comparison.target.allocations != AllocationRule::Unchecked;
        const bool isMet = ratioMet(comparison.target, medians, ratio) &&
                           allocationsMet(comparison.target.allocations, *operation, *floor);
        // A comparison that is only shown passes both checks above trivially, so checked keeps it
        // out of both counts.
        held += checked ? 1 : 0;
        met += checked && isMet ? 1 : 0;
        std::snprintf(line, sizeof line, kRowFormat, comparison.label.c_str(),
                      nanoseconds(operation->nanosecondsPerOperation).c_str(),
                      nanoseconds(floor->nanosecondsPerOperation).c_str(), ratioText(comparison, ratio).c_str(),
                      formatted("%.2f", operation->allocationsPerOperation).c_str(),
                      formatted("%.2f", floor->allocationsPerOperation).c_str(),
                      targetText(comparison.target, medians).c_str(),
                      !checked ? "-"
                      : isMet  ? "met"
                               : "MISSED");
        out << line;
    }
    out << '\n' << met << " of " << held << " targets met.\n";
}

}  // namespace cs2bench
