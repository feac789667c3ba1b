/*
 * Each replaced form of operator new, and SQLite's malloc and realloc, adds one to a thread-local
 * counter before asking for memory, so a request that fails counts too. The new forms funnel into
 * allocate or allocateAligned, and the deletes all end in free. No release is counted, so the work
 * between two readings on one thread costs their difference.
 */
#include "AllocationCounter.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace cs2bench {

namespace {

// Zero is a constant initialiser, so an operator new that runs during static initialisation finds
// the counter ready. Being per thread, it needs no lock.
thread_local std::uint64_t tAllocations = 0;

// SQLite's default allocator, and the same one counting each block it hands out.
sqlite3_mem_methods gSqliteDefault;

void* sqliteMalloc(int size) {
    ++tAllocations;
    return gSqliteDefault.xMalloc(size);
}

void* sqliteRealloc(void* memory, int size) {
    // A resize counts as one even when the block stays where it is.
    ++tAllocations;
    return gSqliteDefault.xRealloc(memory, size);
}

// Installed before main, so before anything opens a database: SQLite takes an allocator only
// before it starts, and a count without its blocks would pass for the whole count.
struct SqliteCounting {
    SqliteCounting() {
        // This must come first: the counting functions call through gSqliteDefault.
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &gSqliteDefault) == SQLITE_OK) {
            // Starting from a copy keeps SQLite's own free, size and set-up methods, which match
            // the blocks the default allocator returns.
            sqlite3_mem_methods counting = gSqliteDefault;
            counting.xMalloc = &sqliteMalloc;
            counting.xRealloc = &sqliteRealloc;
            // SQLite keeps a copy of the methods.
            if (sqlite3_config(SQLITE_CONFIG_MALLOC, &counting) == SQLITE_OK) return;
        }
        std::fputs("bench: SQLite's allocations cannot be counted: SQLite started before main\n", stderr);
        std::abort();
    }
} const gSqliteCounting;

void* allocate(std::size_t size) {
    ++tAllocations;
    // malloc(0) may return null, which would pass for a failure here, while operator new owes its
    // caller a non-null pointer.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++tAllocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // With alignment 64, size 100 becomes 163 / 64 * 64 = 128; size 0 becomes 0, so one whole
    // alignment unit, 64 bytes, is asked for instead.
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return memory;
    throw std::bad_alloc();
}

}  // namespace

std::uint64_t allocationsOnThisThread() noexcept { return tAllocations; }

}  // namespace cs2bench

void* operator new(std::size_t size) { return cs2bench::allocate(size); }
void* operator new[](std::size_t size) { return cs2bench::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return cs2bench::allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return cs2bench::allocateAligned(size, alignment);
}

// The exception has to be caught here, since one leaving a noexcept function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return cs2bench::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return cs2bench::allocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}

// free takes blocks from both malloc and aligned_alloc, so the forms below can ignore size and
// alignment. Another allocation call above would need its match here.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
