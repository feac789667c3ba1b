#include "LocalTime.h"

namespace cs2host {

namespace {

// Further from a local time than any change of the clocks that bears on it: the offsets a day
// before and a day after are the ones on either side of such a change.
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

}  // namespace

LocalTime localTimeAt(std::int64_t seconds) {
    tzset();
    const auto at = static_cast<std::time_t>(seconds);
    LocalTime local{};
    localtime_r(&at, &local.fields);
    local.offsetSeconds = local.fields.tm_gmtoff;
    return local;
}

std::optional<std::int64_t> instantOfLocal(std::int64_t localSeconds) {
    std::optional<std::int64_t> earliest;
    for (const std::int64_t near : {localSeconds - kDaySeconds, localSeconds + kDaySeconds}) {
        // The local time came at this instant if the offset near it was in force then.
        const long offset = localTimeAt(near).offsetSeconds;
        const std::int64_t instant = localSeconds - offset;
        if (localTimeAt(instant).offsetSeconds == offset && (!earliest || instant < *earliest)) earliest = instant;
    }
    return earliest;
}

}  // namespace cs2host
