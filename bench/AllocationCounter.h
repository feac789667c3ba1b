// Allocations made through operator new and through SQLite's allocator, counted per thread,
// for the benchmarks' allocations per operation. This program replaces the global operator
// new and delete, so the count covers every library it loads, and gives SQLite, before it
// starts, its default allocator wrapped in one that counts. Each thread counts on its own.
#pragma once

#include <cstdint>

namespace cs2bench {

// How many times this thread has called operator new (any form), or SQLite its allocator
// for memory (malloc or realloc), so far.
std::uint64_t allocationsOnThisThread() noexcept;

}  // namespace cs2bench
