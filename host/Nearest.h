// The known name nearest to a mistyped one, for "did you mean" in messages: fewest
// single-character edits, ignoring ASCII case, and close enough to be a typo. Stateless.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cs2host {

// The nearest of names, or an empty text when none is close to typed.
std::string nearestName(std::string_view typed, const std::vector<std::string_view>& names);

// " (did you mean \"NAME\"?)" for the nearest of names, or nothing.
std::string didYouMean(std::string_view typed, const std::vector<std::string_view>& names);

}  // namespace cs2host
