/*
 * Turns text into UTC milliseconds and milliseconds back into text. parseTime first tries the text
 * as a time ago, then as a date: a Cursor consumes it from left to right into Fields, whose ranges
 * are checked before instantOf computes the instant. Without an offset, the fields go through
 * instantOfLocal, which may find no such instant. Both output forms share shown, which takes the
 * offset from localTimeAt. timeOption supplies the clock and turns a failed parse into a
 * HostError.
 */
#include "TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "ExitCode.h"
#include "LocalTime.h"

namespace cs2host {

namespace {

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteSeconds = 60;
constexpr std::int64_t kHourSeconds = 60 * kMinuteSeconds;
constexpr std::int64_t kDaySeconds = 24 * kHourSeconds;

struct Unit {
    char letter;
    std::int64_t seconds;
};
constexpr Unit kUnits[] = {
    {'s', 1}, {'m', kMinuteSeconds}, {'h', kHourSeconds}, {'d', kDaySeconds}, {'w', 7 * kDaySeconds}};
// How many digits a time ago may have: more is long before any store was made.
constexpr std::size_t kMostDigitsAgo = 9;
constexpr std::size_t kMostFractionDigits = 9;

constexpr const char* kWhatATimeIs =
    " is not a time: give a date and time, in local time or with an offset (2026-12-24, \"2026-12-24 10:00\", "
    "2026-12-24T10:00:00+01:00), or how long ago (90m, 2h, 3d)";
constexpr const char* kSkipped =
    " is not a local time: the clocks were put forward over it, as at the start of summer time";

// Reads a text from its start.
class Cursor {
public:
    explicit Cursor(std::string_view text) : mRest(text) {}

    bool atEnd() const { return mRest.empty(); }
    // The '\0' at the end matches no character asked for, so take fails there and never shortens
    // an empty text.
    char next() const { return mRest.empty() ? '\0' : mRest.front(); }
    // Takes c when it comes next (never '\0').
    bool take(char c) {
        if (next() != c) return false;
        mRest.remove_prefix(1);
        return true;
    }
    // How many digits come next.
    std::size_t digitsAhead() const {
        std::size_t count = 0;
        while (count < mRest.size() && mRest[count] >= '0' && mRest[count] <= '9') ++count;
        return count;
    }
    // Takes the next count characters, digits all.
    std::string_view digits(std::size_t count) {
        // The caller must have counted them with digitsAhead first, since remove_prefix may not go
        // past the end.
        const std::string_view taken = mRest.substr(0, count);
        mRest.remove_prefix(count);
        return taken;
    }
    // The number that exactly count digits make, when they come next.
    std::optional<std::int64_t> number(std::size_t count) {
        // Further digits may follow: they stay in the text, and the caller's next step refuses
        // them, as with the 1 in "20261-12-24".
        if (digitsAhead() < count) return std::nullopt;
        std::int64_t value = 0;
        for (const char digit : digits(count)) value = value * 10 + (digit - '0');
        return value;
    }

private:
    std::string_view mRest;
};

struct Fields {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t ms = 0;
    std::optional<std::int64_t> offsetMinutes;  // none: local time
};

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
    constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysSinceEpoch(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so that a leap day falls at the end of its year: January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // March to July have 153 days, a pattern of month lengths that repeats, so this gives the days
    // before the month without a table: for December 24, (153 * 9 + 2) / 5 + 23 = 298.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2026-12-24: 5 * 146097 + 9794 - 719468 = 20811.
    return era * 146097 + dayOfEra - 719468;
}

// "Z", "+01:00", "+0100" or "+01" (or with "-"), into fields.offsetMinutes.
bool takeOffset(Cursor& cursor, Fields& fields) {
    if (cursor.take('Z')) {
        fields.offsetMinutes = 0;
        return true;
    }
    // Looked at before the sign is taken, as it is gone from the cursor afterwards.
    const bool west = cursor.next() == '-';
    if (!cursor.take('+') && !cursor.take('-')) return false;
    const auto hours = cursor.number(2);
    if (!hours || *hours > 23) return false;
    std::int64_t minutes = 0;
    // A colon or another digit commits the text to two digits of minutes, so "+01:" and "+010" are
    // refused, while "+01" means no minutes.
    if (cursor.take(':') || cursor.digitsAhead() > 0) {
        const auto given = cursor.number(2);
        if (!given || *given > 59) return false;
        minutes = *given;
    }
    // The sign covers the minutes too: "-05:30" is -330.
    fields.offsetMinutes = (west ? -1 : 1) * (*hours * 60 + minutes);
    return true;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff", then an optional offset.
bool takeTimeOfDay(Cursor& cursor, Fields& fields) {
    const auto hour = cursor.number(2);
    if (!hour || !cursor.take(':')) return false;
    const auto minute = cursor.number(2);
    if (!minute) return false;
    fields.hour = *hour;
    fields.minute = *minute;
    if (cursor.take(':')) {
        const auto second = cursor.number(2);
        if (!second) return false;
        fields.second = *second;
        if (cursor.take('.') || cursor.take(',')) {
            const std::size_t count = cursor.digitsAhead();
            if (count == 0 || count > kMostFractionDigits) return false;
            // Milliseconds: the first three digits, the ones missing as 0.
            const std::string_view fraction = cursor.digits(count);
            // So ".5" gives 500, and ".1239" gives 123, cut and not rounded.
            for (std::size_t i = 0; i < 3; ++i) fields.ms = fields.ms * 10 + (i < count ? fraction[i] - '0' : 0);
        }
    }
    if (cursor.atEnd()) return true;
    // The one space allowed here lets the output of localTimeText be read back; a space with no
    // offset after it is refused.
    cursor.take(' ');
    return takeOffset(cursor, fields);
}

std::optional<Fields> dateAndTime(std::string_view text) {
    Cursor cursor(text);
    Fields fields;
    const auto year = cursor.number(4);
    if (!year || !cursor.take('-')) return std::nullopt;
    const auto month = cursor.number(2);
    if (!month || !cursor.take('-')) return std::nullopt;
    const auto day = cursor.number(2);
    if (!day) return std::nullopt;
    fields.year = *year;
    fields.month = *month;
    fields.day = *day;
    // A date alone leaves the time of day at 0, its midnight.
    if (!cursor.atEnd() && !((cursor.take('T') || cursor.take(' ')) && takeTimeOfDay(cursor, fields)))
        return std::nullopt;
    if (!cursor.atEnd()) return std::nullopt;
    // The month is tested before daysInMonth uses it. A second of 60 is refused, leap second or
    // not.
    const bool valid = fields.month >= 1 && fields.month <= 12 && fields.day >= 1 &&
                       fields.day <= daysInMonth(fields.year, fields.month) && fields.hour <= 23 &&
                       fields.minute <= 59 && fields.second <= 59;
    if (!valid) return std::nullopt;
    return fields;
}

// The instant the fields stand for: given with an offset, or local time as LocalTime takes it.
std::variant<std::int64_t, NoTime> instantOf(const Fields& fields) {
    // The fields are counted as if they were UTC, and the offset is then taken off: 10:00 at
    // +01:00 is 09:00 UTC.
    const std::int64_t asUtc = daysSinceEpoch(fields.year, fields.month, fields.day) * kDaySeconds +
                               fields.hour * kHourSeconds + fields.minute * kMinuteSeconds + fields.second;
    const std::optional<std::int64_t> seconds =
        fields.offsetMinutes ? asUtc - *fields.offsetMinutes * kMinuteSeconds : instantOfLocal(asUtc);
    if (!seconds) return NoTime::Skipped;
    return *seconds * kSecondMs + fields.ms;
}

std::optional<std::int64_t> ago(std::string_view text, std::int64_t nowMs) {
    Cursor cursor(text);
    const std::size_t digits = cursor.digitsAhead();
    // Exactly one character must follow the digits, so no date gets past this line.
    if (digits == 0 || digits > kMostDigitsAgo || text.size() != digits + 1) return std::nullopt;
    // With nine digits at most, even 999999999 weeks are about 6 * 10^17 ms, which fits 64 bits.
    const std::int64_t count = *cursor.number(digits);
    for (const Unit& unit : kUnits)
        if (cursor.take(unit.letter)) return nowMs - count * unit.seconds * kSecondMs;
    return std::nullopt;
}

// Rounds down where plain division rounds towards zero: -1 by 1000 gives -1, not 0. by must be
// positive.
std::int64_t floorDivided(std::int64_t value, std::int64_t by) { return value / by - (value % by < 0 ? 1 : 0); }

// The time as format lays it out, then the offset, separated as given.
std::string shown(std::int64_t atMs, const char* format, const char* beforeOffset, const char* offsetSeparator) {
    // Rounding down keeps the milliseconds within 0 to 999 before 1970 too: -1 ms is second -1 and
    // 999 ms.
    const std::int64_t seconds = floorDivided(atMs, kSecondMs);
    const LocalTime local = localTimeAt(seconds);
    char date[64];
    std::strftime(date, sizeof date, format, &local.fields);
    const long offsetMinutes = local.offsetSeconds / 60;
    // The sign is printed on its own, because / and % would each carry it: -330 becomes '-', 5 and
    // 30.
    const long offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[128];
    std::snprintf(text, sizeof text, "%s.%03d%s%c%02ld%s%02ld", date, static_cast<int>(atMs - seconds * kSecondMs),
                  beforeOffset, offsetMinutes < 0 ? '-' : '+', offset / 60, offsetSeparator, offset % 60);
    return text;
}

}  // namespace

std::string localTimeText(std::int64_t atMs) { return shown(atMs, "%Y-%m-%d %H:%M:%S", " ", ""); }

std::string isoTimeText(std::int64_t atMs) { return shown(atMs, "%Y-%m-%dT%H:%M:%S", "", ":"); }

std::variant<std::int64_t, NoTime> parseTime(std::string_view text, std::int64_t nowMs) {
    if (const auto relative = ago(text, nowMs)) return *relative;
    const std::optional<Fields> fields = dateAndTime(text);
    if (!fields) return NoTime::NotATime;
    return instantOf(*fields);
}

std::int64_t timeOption(const char* option, const std::string& text) {
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::variant<std::int64_t, NoTime> time = parseTime(text, now);
    if (const auto* ms = std::get_if<std::int64_t>(&time)) return *ms;
    // time holds a NoTime here, since the line above returned for a number.
    const bool skipped = std::get<NoTime>(time) == NoTime::Skipped;
    throw HostError(Usage, std::string(option) + ": \"" + text + '"' + (skipped ? kSkipped : kWhatATimeIs));
}

}  // namespace cs2host
