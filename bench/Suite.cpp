/*
 * Appends each comparison to one function-local static list, built on first use, and hands that
 * list out by reference.
 */
#include "Suite.h"

namespace cs2bench {

namespace {

std::vector<Comparison>& registry() {
    static std::vector<Comparison> instance;
    return instance;
}

}  // namespace

const std::vector<Comparison>& comparisons() { return registry(); }

void addComparison(Comparison comparison) { registry().push_back(std::move(comparison)); }

}  // namespace cs2bench
