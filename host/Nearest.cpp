/*
 * Suggests the known name nearest to a mistyped one: didYouMean words what nearestName picks by an
 * edit distance that ignores case, and an empty pick gives no suggestion.
 */
#include "Nearest.h"

#include <algorithm>
#include <numeric>

#include "CaseInsensitive.h"

namespace cs2host {

namespace {

// Levenshtein distance, one row at a time.
std::size_t editDistance(std::string_view from, std::string_view to) {
    std::vector<std::size_t> row(to.size() + 1);
    // Reaching the first j characters of to from an empty prefix takes j insertions.
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            // Kept before being overwritten: it is the diagonal of the next column.
            const std::size_t above = row[j];
            const std::size_t replace = diagonal + (lowerCase(from[i - 1]) == lowerCase(to[j - 1]) ? 0 : 1);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[to.size()];
}

}  // namespace

std::string nearestName(std::string_view typed, const std::vector<std::string_view>& names) {
    // A typo changes a few characters, not a third of the name.
    const std::size_t closeEnough = std::max<std::size_t>(2, typed.size() / 3);
    std::string_view nearest;
    // One past the limit, so a distance equal to it still passes: 9 typed characters allow 3, and
    // best starts at 4.
    std::size_t best = closeEnough + 1;
    for (const std::string_view name : names) {
        const std::size_t distance = editDistance(typed, name);
        // Strictly less, so the earliest of equally near names wins.
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return std::string(nearest);
}

std::string didYouMean(std::string_view typed, const std::vector<std::string_view>& names) {
    const std::string nearest = nearestName(typed, names);
    return nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)";
}

}  // namespace cs2host
