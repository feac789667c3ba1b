// Allocations made through operator new, counted per thread, for the benchmarks'
// allocations per operation. This program replaces the global operator new and delete, so
// the count covers every library it loads. Each thread counts on its own: nothing shared.
#pragma once

#include <cstdint>

namespace cs2bench {

// How many times this thread has called operator new (any form) so far.
std::uint64_t allocationsOnThisThread() noexcept;

}  // namespace cs2bench
