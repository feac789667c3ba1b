// Local time in the zone TZ names, as the C library reads it: the local date and time of an
// instant with its offset from UTC, and the instant a local date and time stand for. Seconds
// since 1970; stateless, but TZ is read anew at each call (tzset), on the host's one thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace cs2host {

// The local date and time of an instant, and its offset from UTC in seconds.
struct LocalTime {
    std::tm fields;
    long offsetSeconds;
};

LocalTime localTimeAt(std::int64_t seconds);

// The instant of a local date and time, given as the seconds since 1970 that it would be in
// UTC. Where the clocks were set back and it came twice, the earlier of the two; none where
// they were set forward over it and it never came.
std::optional<std::int64_t> instantOfLocal(std::int64_t localSeconds);

}  // namespace cs2host
