// Times as the history shows and takes them: a change's time in local time with its offset
// from UTC, and a TIME a person gives, as a date and time or as how long ago. Times are UTC
// milliseconds since 1970. Stateless; local time follows TZ, as the C library reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace cs2host {

// "2026-12-24 12:03:07.123 +0100"
std::string localTimeText(std::int64_t atMs);
// The same in ISO 8601: "2026-12-24T12:03:07.123+01:00"
std::string isoTimeText(std::int64_t atMs);

// Why a text stands for no time: it is none of the forms parseTime takes, or it is a local
// time that never came (the clocks were put forward over it, at the start of summer time).
enum class NoTime { NotATime, Skipped };

// The time text stands for, nowMs being now: a date (its midnight), a date with a time of day
// after "T" or a space (hours and minutes, seconds, a fraction of a second), in local time or
// with an offset ("Z", "+01:00", "+0100", "-05"); or a whole number of seconds, minutes,
// hours, days or weeks ago ("90m", "2h", "3d"). A local time that came twice (the clocks were
// put back) is the earlier of the two instants.
std::variant<std::int64_t, NoTime> parseTime(std::string_view text, std::int64_t nowMs);

// parseTime of the option's text against the clock; HostError (Usage) saying what a TIME is,
// or that the local time never came, when it stands for none.
std::int64_t timeOption(const char* option, const std::string& text);

}  // namespace cs2host
