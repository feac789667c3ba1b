// The history commands' pure logic in the test's own process, a table of cases each: which
// texts stand for a time and which time, how a change's time is shown in a zone with summer
// time and in one west of UTC, and how undo and restore work out what to put back.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/ExitCode.h"
#include "host/TakeBack.h"
#include "host/TimeText.h"

namespace {

using cs2host::TakeBackTarget;
using kez::ctlrsvc::persistlib::Change;
using kez::ctlrsvc::persistlib::RecordedValue;
using ::testing::HasSubstr;

// Central European time with its summer time, written out, so that no zone file is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// A POSIX zone string counts hours west of UTC as positive: EST5 is UTC-05:00, and the CET-1 above
// is UTC+01:00. Without a second name there is no summer time.
constexpr const char* kEasternStandard = "EST5";

// UTC milliseconds of a date and time in UTC, as the C library works them out.
std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, so expected values come out the same inside
    // and outside an InZone.
    return static_cast<std::int64_t>(timegm(&fields)) * 1000 + ms;
}

// Local time is zone's while it lives.
class InZone {
public:
    // TZ belongs to the whole process, so nothing else may work with local time on another thread
    // meanwhile. The old value is copied into a string because setenv may invalidate the pointer
    // getenv returned.
    explicit InZone(const char* zone) {
        if (const char* given = std::getenv("TZ")) mBefore = given;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A TZ that was not set is removed again rather than set to an empty text, which the C library
    // would not take as the system's own zone. tzset makes the C library take up the restored
    // value.
    ~InZone() {
        if (mBefore)
            setenv("TZ", mBefore->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly in the middle of another zone's life.
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    // None when TZ was not set at construction, which differs from set but empty.
    std::optional<std::string> mBefore;
};

// Gives each case the name of its row, as in History/TimeText.StandsForItsTimeOrForNone/LeapDay.
// GoogleTest accepts only letters, digits and underscores here, and names must be unique within a
// suite.
template <class Row>
std::string nameOf(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// ---- A TIME as a person gives it

const std::int64_t kNow = utc(2026, 12, 24, 12, 0, 0);

using cs2host::NoTime;
using ParsedTime = std::variant<std::int64_t, NoTime>;

// One text and what parsing must give: UTC milliseconds, or the reason why it stands for no time.
struct TimeCase {
    const char* name;
    const char* text;
    ParsedTime time;
};

// GoogleTest finds this by the row's type and prints the name when a case fails; otherwise it
// would print the struct's raw bytes.
void PrintTo(const TimeCase& row, std::ostream* out) { *out << row.name; }

class TimeText : public ::testing::TestWithParam<TimeCase> {
protected:
    // As a member of the fixture, the zone is in force before the test body starts and restored
    // after it ends.
    const InZone mZone{kCentralEurope};
};

// Comparing the variants checks the kind of answer as well as its value. Passing the fixed kNow
// instead of the clock's time makes the "ago" rows repeatable.
TEST_P(TimeText, StandsForItsTimeOrForNone) {
    EXPECT_EQ(cs2host::parseTime(GetParam().text, kNow), GetParam().time) << GetParam().text;
}

// Expected values are in UTC: local midnight on 2026-12-24 is 23:00 the day before (+01:00), on
// 2026-07-01 it is 22:00 (+02:00). An offset overrides the zone, so 10:00 +0530 is 04:30. "90m" is
// 5,400,000 ms before kNow, which is 10:30, and digits past the milliseconds are cut off. These
// rows are computed at start-up in the order of the file, so kNow must stay above them.
const TimeCase kTimes[] = {
    {"DateIsLocalMidnight", "2026-12-24", utc(2026, 12, 23, 23)},
    {"DateInSummerTime", "2026-07-01", utc(2026, 6, 30, 22)},
    {"LeapDay", "2024-02-29", utc(2024, 2, 28, 23)},
    {"LeapDayOfACenturyDivisibleBy400", "2000-02-29", utc(2000, 2, 28, 23)},
    {"LocalTimeAfterASpace", "2026-12-24 10:00", utc(2026, 12, 24, 9)},
    {"LocalTimeAfterT", "2026-12-24T10:00:30", utc(2026, 12, 24, 9, 0, 30)},
    {"OffsetWithColon", "2026-12-24T10:00:00+01:00", utc(2026, 12, 24, 9)},
    {"OffsetWithoutColonAfterASpace", "2026-12-24 10:00 +0530", utc(2026, 12, 24, 4, 30)},
    {"OffsetInHoursWest", "2026-12-24T10:00-05", utc(2026, 12, 24, 15)},
    {"Utc", "2026-12-24T10:00:00.5Z", utc(2026, 12, 24, 10, 0, 0, 500)},
    {"FractionBeyondMilliseconds", "2026-12-24T10:00:00.123456789-05:00", utc(2026, 12, 24, 15, 0, 0, 123)},
    {"SecondsAgo", "30s", kNow - 30 * 1000},
    {"MinutesAgo", "90m", kNow - 90 * 60 * 1000},
    {"HoursAgo", "2h", kNow - 2 * 3600 * 1000},
    {"DaysAgo", "3d", kNow - 3 * 86400 * 1000},
    {"WeeksAgo", "1w", kNow - 7 * 86400 * 1000},
    {"NothingAgo", "0m", kNow},
    {"Empty", "", NoTime::NotATime},
    {"Word", "yesterday", NoTime::NotATime},
    {"MonthThirteen", "2026-13-01", NoTime::NotATime},
    {"February29OfACommonYear", "2026-02-29", NoTime::NotATime},
    {"February29OfACenturyNotDivisibleBy400", "2100-02-29", NoTime::NotATime},
    {"Day32", "2026-12-32", NoTime::NotATime},
    {"DigitsMissing", "2026-1-2", NoTime::NotATime},
    {"Hour24", "2026-12-24T24:00", NoTime::NotATime},
    {"Minute60", "2026-12-24T10:60", NoTime::NotATime},
    {"Second60", "2026-12-24T10:00:60", NoTime::NotATime},
    {"HourAlone", "2026-12-24T10", NoTime::NotATime},
    {"EmptyFraction", "2026-12-24T10:00:00.", NoTime::NotATime},
    {"OffsetOf24Hours", "2026-12-24T10:00+24:00", NoTime::NotATime},
    {"OffsetWithoutATime", "2026-12-24Z", NoTime::NotATime},
    {"TrailingSpace", "2026-12-24 10:00 ", NoTime::NotATime},
    {"NumberWithoutUnit", "90", NoTime::NotATime},
    {"UnitWithoutNumber", "m", NoTime::NotATime},
    {"SpaceBeforeUnit", "90 m", NoTime::NotATime},
    {"NegativeAgo", "-90m", NoTime::NotATime},
    {"UnknownUnit", "1y", NoTime::NotATime},
    {"TenDigitsAgo", "1234567890m", NoTime::NotATime},
};

INSTANTIATE_TEST_SUITE_P(History, TimeText, ::testing::ValuesIn(kTimes), nameOf<TimeCase>);

// Local times where the clocks change, in zones read from the system's zone files: one east of
// UTC and one west of it, the hour they repeat in autumn and the one they skip in spring.
struct ClockChange {
    const char* name;
    const char* zone;
    const char* text;
    ParsedTime time;
};

void PrintTo(const ClockChange& row, std::ostream* out) { *out << row.name; }

class LocalTimeWhereTheClocksChange : public ::testing::TestWithParam<ClockChange> {};

// An hour the clocks repeat has two instants and the earlier one is expected; an hour they skip
// has none, which is NoTime::Skipped and not NotATime.
TEST_P(LocalTimeWhereTheClocksChange, IsTheEarlierInstantOfARepeatedHourAndNoneOfASkippedOne) {
    const InZone zone(GetParam().zone);
    EXPECT_EQ(cs2host::parseTime(GetParam().text, kNow), GetParam().time) << GetParam().text;
}

constexpr const char* kBerlin = "Europe/Berlin";
constexpr const char* kNewYork = "America/New_York";

// Berlin's 02:30 on 2026-10-25 occurs at 00:30 UTC in summer time and again at 01:30 UTC in winter
// time; without an offset the first is meant, with +01:00 the second. The skipped hour includes
// its start but not its end: 02:00 on 2026-03-29 does not exist, while 03:00 is 01:00 UTC, one
// millisecond after 01:59:59.999.
const ClockChange kClockChanges[] = {
    // Berlin: 03:00 CEST became 02:00 CET on 2026-10-25, 02:00 CET became 03:00 CEST on 2026-03-29.
    {"BerlinRepeatedHour", kBerlin, "2026-10-25 02:30", utc(2026, 10, 25, 0, 30)},
    {"BerlinRepeatedHourItsStart", kBerlin, "2026-10-25 02:00", utc(2026, 10, 25, 0, 0)},
    {"BerlinRepeatedHourItsLaterInstantByItsOffset", kBerlin, "2026-10-25T02:30+01:00", utc(2026, 10, 25, 1, 30)},
    {"BerlinAfterTheRepeatedHour", kBerlin, "2026-10-25 03:00", utc(2026, 10, 25, 2, 0)},
    {"BerlinSkippedHour", kBerlin, "2026-03-29 02:30", NoTime::Skipped},
    {"BerlinSkippedHourItsStart", kBerlin, "2026-03-29 02:00", NoTime::Skipped},
    {"BerlinBeforeTheSkippedHour", kBerlin, "2026-03-29 01:59:59.999", utc(2026, 3, 29, 0, 59, 59, 999)},
    {"BerlinAfterTheSkippedHour", kBerlin, "2026-03-29 03:00", utc(2026, 3, 29, 1, 0)},
    // New York: 02:00 EDT became 01:00 EST on 2026-11-01, 02:00 EST became 03:00 EDT on 2026-03-08.
    {"NewYorkRepeatedHour", kNewYork, "2026-11-01 01:30", utc(2026, 11, 1, 5, 30)},
    {"NewYorkRepeatedHourItsLaterInstantByItsOffset", kNewYork, "2026-11-01T01:30-05:00", utc(2026, 11, 1, 6, 30)},
    {"NewYorkAfterTheRepeatedHour", kNewYork, "2026-11-01 02:00", utc(2026, 11, 1, 7, 0)},
    {"NewYorkSkippedHour", kNewYork, "2026-03-08 02:30", NoTime::Skipped},
    {"NewYorkBeforeTheSkippedHour", kNewYork, "2026-03-08 01:59:59", utc(2026, 3, 8, 6, 59, 59)},
    {"NewYorkAfterTheSkippedHour", kNewYork, "2026-03-08 03:00", utc(2026, 3, 8, 7, 0)},
};

INSTANTIATE_TEST_SUITE_P(History, LocalTimeWhereTheClocksChange, ::testing::ValuesIn(kClockChanges),
                         nameOf<ClockChange>);

TEST(TimeOption, ABadTimeIsAUsageErrorNamingTheOptionAndWhatATimeIsOrThatTheClocksSkippedIt) {
    const InZone zone(kCentralEurope);
    const struct {
        const char* text;
        // Each part must occur in the message, so wording between the parts may change freely.
        std::vector<const char*> said;
    } refused[] = {
        {"tomorrow", {"--since: \"tomorrow\" is not a time", "90m, 2h, 3d"}},
        {"2026-03-29 02:30", {"--since: \"2026-03-29 02:30\" is not a local time", "clocks were put forward over it"}},
    };
    for (const auto& row : refused) {
        try {
            cs2host::timeOption("--since", row.text);
            // Reached only when timeOption returns instead of throwing; without it an accepted
            // text would pass unnoticed.
            ADD_FAILURE() << row.text << " was not refused";
        } catch (const cs2host::HostError& error) {
            EXPECT_EQ(error.code(), cs2host::Usage);
            for (const char* part : row.said) EXPECT_THAT(error.what(), HasSubstr(part));
        }
    }
}

// ---- A change's time as the history shows it

struct ShownTime {
    // One instant and its two spellings: for reading, with spaces, and in ISO form, with T and a
    // colon in the offset.
    const char* name;
    const char* zone;
    std::int64_t time;
    const char* local;
    const char* iso;
};

void PrintTo(const ShownTime& row, std::ostream* out) { *out << row.name; }

class TimeShown : public ::testing::TestWithParam<ShownTime> {};

// Both spellings carry their offset, so parsing either must give the same instant to the
// millisecond; kNow has no bearing on such absolute texts.
TEST_P(TimeShown, InLocalTimeWithItsOffsetAndBackAgain) {
    const InZone zone(GetParam().zone);
    EXPECT_EQ(cs2host::localTimeText(GetParam().time), GetParam().local);
    EXPECT_EQ(cs2host::isoTimeText(GetParam().time), GetParam().iso);
    EXPECT_EQ(cs2host::parseTime(cs2host::isoTimeText(GetParam().time), kNow), ParsedTime(GetParam().time));
    EXPECT_EQ(cs2host::parseTime(cs2host::localTimeText(GetParam().time), kNow), ParsedTime(GetParam().time));
}

// West of UTC the date can differ too: 04:59:59.999 UTC on the 24th is 23:59:59.999 on the 23rd.
// The time -1 checks rounding before 1970: it is second -1 plus 999 ms, whereas plain integer
// division would give second 0 and a remainder of -1.
const ShownTime kShownTimes[] = {
    {"Winter", kCentralEurope, utc(2026, 12, 24, 11, 3, 7, 123), "2026-12-24 12:03:07.123 +0100",
     "2026-12-24T12:03:07.123+01:00"},
    {"Summer", kCentralEurope, utc(2026, 7, 1, 10, 0, 0, 5), "2026-07-01 12:00:00.005 +0200",
     "2026-07-01T12:00:00.005+02:00"},
    {"WestOfUtc", kEasternStandard, utc(2026, 12, 24, 4, 59, 59, 999), "2026-12-23 23:59:59.999 -0500",
     "2026-12-23T23:59:59.999-05:00"},
    {"JustBefore1970", kEasternStandard, -1, "1969-12-31 18:59:59.999 -0500", "1969-12-31T18:59:59.999-05:00"},
};

INSTANTIATE_TEST_SUITE_P(History, TimeShown, ::testing::ValuesIn(kShownTimes), nameOf<ShownTime>);

// ---- What undo and restore take back

RecordedValue text(const char* value) { return {RecordedValue::Kind::Text, value, 0, 0}; }

// Makes a change on node key 7 unless told otherwise. The nodeId is 134 for all of them, so only
// the key tells two nodes apart.
Change change(std::int64_t id, std::int64_t atMs, std::int32_t attribute, RecordedValue before, RecordedValue after,
              kez::ctlrsvc::persistlib::NodeKey node = 7) {
    Change made;
    made.id = id;
    made.atMs = atMs;
    made.node = node;
    made.nodeId = 134;
    made.attribute = attribute;
    made.before = std::move(before);
    made.after = std::move(after);
    return made;
}

// Oldest first, as the store keeps them: 446 changes three times, 447 once between.
const std::vector<Change> kHistory = {
    change(1, 1000, 446, text(""), text("a")),
    change(2, 2000, 447, text(""), text("x")),
    change(3, 3000, 446, text("a"), text("b")),
    change(4, 4000, 446, text("b"), text("c")),
};

std::vector<std::int64_t> idsOf(const std::vector<Change>& changes) {
    std::vector<std::int64_t> ids;
    for (const Change& taken : changes) ids.push_back(taken.id);
    return ids;
}

// An empty ids with a null refusal means success with nothing to take back; when a refusal is
// expected, ids is not looked at.
struct Taken {
    const char* name;
    TakeBackTarget target;
    std::vector<std::int64_t> ids;  // those taken back
    const char* refusal;            // not null: refused, saying this
};

void PrintTo(const Taken& row, std::ostream* out) { *out << row.name; }

class ChangesTakenBack : public ::testing::TestWithParam<Taken> {};

// A throw skips both expectations in the try block, so a row passes either by its ids with no
// refusal expected, or by its refusal in the handler.
TEST_P(ChangesTakenBack, AreTheTargetsOrARefusalSayingWhatTheHistoryHolds) {
    const Taken& row = GetParam();
    try {
        EXPECT_EQ(idsOf(cs2host::changesTakenBack(kHistory, row.target)), row.ids);
        EXPECT_EQ(row.refusal, nullptr) << "not refused";
    } catch (const cs2host::HostError& error) {
        // ASSERT rather than EXPECT: it leaves the test here, before HasSubstr would build a
        // string from a null pointer.
        ASSERT_NE(row.refusal, nullptr) << error.what();
        EXPECT_EQ(error.code(), cs2host::Failure);
        EXPECT_THAT(error.what(), HasSubstr(row.refusal));
    }
}

using Kind = TakeBackTarget::Kind;

// Every target is exclusive: after change 2 come 3 and 4, and after time 3000 only 4, since change
// 3 was made at exactly 3000. Having nothing newer is no error, but a state the history cannot
// vouch for is refused: five changes out of four, an id it lacks, or time 999, before its first
// change at 1000.
const Taken kTaken[] = {
    {"LastOne", {Kind::LastChanges, 1}, {4}, nullptr},
    {"LastTwo", {Kind::LastChanges, 2}, {3, 4}, nullptr},
    {"All", {Kind::LastChanges, 4}, {1, 2, 3, 4}, nullptr},
    {"MoreThanThereAre", {Kind::LastChanges, 5}, {}, "cannot take back 5 changes: the history holds only 4 changes"},
    {"AfterTheSecond", {Kind::AfterChange, 2}, {3, 4}, nullptr},
    {"AfterTheNewest", {Kind::AfterChange, 4}, {}, nullptr},
    {"AfterOneNotHeld", {Kind::AfterChange, 9}, {}, "the history holds no change 9 (it holds changes 1 to 4)"},
    {"AfterATimeBetween", {Kind::AfterTime, 2500}, {3, 4}, nullptr},
    {"AfterTheTimeOfAChange", {Kind::AfterTime, 3000}, {4}, nullptr},
    {"AfterTheNewestTime", {Kind::AfterTime, 9000}, {}, nullptr},
    {"BeforeTheFirst", {Kind::AfterTime, 999}, {}, "the history holds no change made at or before"},
};

INSTANTIATE_TEST_SUITE_P(History, ChangesTakenBack, ::testing::ValuesIn(kTaken), nameOf<Taken>);

// With an empty history even the smallest request is refused, with wording of its own because
// there is no range of changes to name.
TEST(ChangesTakenBackOfNoHistory, AreRefusedSayingItHoldsNone) {
    for (const TakeBackTarget target : {TakeBackTarget{Kind::LastChanges, 1}, TakeBackTarget{Kind::AfterChange, 1}}) {
        try {
            cs2host::changesTakenBack({}, target);
            ADD_FAILURE() << "nothing was refused";
        } catch (const cs2host::HostError& error) {
            EXPECT_THAT(error.what(), HasSubstr("holds none"));
        }
    }
}

// "446: c -> a (from 3)" for each step.
std::vector<std::string> shown(const std::vector<cs2host::TakeBackStep>& steps) {
    std::vector<std::string> lines;
    // The line begins with the node key and a slash before the attribute, as in "7/446: c -> a
    // (from 3)". An empty text leaves two spaces after the arrow.
    for (const cs2host::TakeBackStep& step : steps)
        lines.push_back(std::to_string(step.node) + '/' + std::to_string(step.attribute) + ": " + step.now.text +
                        " -> " + step.back.text + " (from " + std::to_string(step.oldestId) + ")");
    return lines;
}

// Attribute 446 went from "" through a and b to c, so its single step leads from c straight back
// to "". Without change 1 its oldest change is 3, whose value before is a, and 447 now comes first
// because its change 2 is the oldest left.
TEST(TakeBackSteps, PutEachAttributeBackAsBeforeItsOldestChangeFromAfterItsNewestInTheOrderOfTheirFirst) {
    EXPECT_THAT(shown(cs2host::takeBackSteps(kHistory)),
                ::testing::ElementsAre("7/446: c ->  (from 1)", "7/447: x ->  (from 2)"));
    EXPECT_THAT(shown(cs2host::takeBackSteps({kHistory[1], kHistory[2], kHistory[3]})),
                ::testing::ElementsAre("7/447: x ->  (from 2)", "7/446: c -> a (from 3)"));
    EXPECT_TRUE(cs2host::takeBackSteps({}).empty());
}

// Both nodes share attribute 446 and nodeId 134, so steps must be grouped by node key and
// attribute. Changes 1 and 3 join into c -> a for node 7 although node 8's change lies between
// them, and the equal times leave the order to the list.
TEST(TakeBackSteps, KeepTheSameAttributeOfTwoNodesApart) {
    const std::vector<Change> twoNodes = {change(1, 0, 446, text("a"), text("b"), 7),
                                          change(2, 0, 446, text("p"), text("q"), 8),
                                          change(3, 0, 446, text("b"), text("c"), 7)};
    EXPECT_THAT(shown(cs2host::takeBackSteps(twoNodes)),
                ::testing::ElementsAre("7/446: c -> a (from 1)", "8/446: q -> p (from 2)"));
}

}  // namespace
