// A fixed table's rows as a range: a view of a constant array, which the table's owner
// keeps for the life of the program. Read-only, thread-safe.
#pragma once

#include <cstddef>

namespace cs2host {

template <class Row>
struct Rows {
    const Row* first;
    std::size_t count;

    constexpr Rows() : first(nullptr), count(0) {}
    // Implicit: a table stands for its rows.
    template <std::size_t N>
    constexpr Rows(const Row (&rows)[N]) : first(rows), count(N) {}

    constexpr const Row* begin() const { return first; }
    constexpr const Row* end() const { return first + count; }
};

}  // namespace cs2host
