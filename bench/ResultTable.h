// The result table: each registered comparison with the medians of this run, its ratio,
// allocations per operation, target and verdict. Printed once, after the run.
#pragma once

#include <ostream>

#include "MedianReporter.h"

namespace cs2bench {

void printResultTable(std::ostream& out, const MedianReporter& medians);

}  // namespace cs2bench
