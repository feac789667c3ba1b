// cs2-host history as a person runs it: a line and a JSON object for each change, newest
// first, in the host's names as the plug-in translates the recorded values, and as stored
// with show's note where it cannot; the command each changing command records; the filters;
// JSON that parses whatever bytes a row holds; and the refusals of a bad TIME (an empty one, a
// date that is none, a local time the clocks skipped) and of a store that does not exist yet;
// a local time the clocks repeated taken as its earlier instant.
#include <gmock/gmock.h>

#include <pwd.h>
#include <unistd.h>
#include <algorithm>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "HistoryFixture.h"

namespace {

using cs2hosttest::filesIn;
using cs2hosttest::HistoryFixture;
using cs2hosttest::HostResult;
using cs2hosttest::idOf;
using cs2hosttest::linesOf;
using cs2hosttest::runSql;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// In milliseconds, the unit of at_ms, so it can be added to or taken from a recorded time
// directly.
constexpr std::int64_t kDayMs = 86400000;

// Looks up the real user id of the test process, which the host it starts shares; that account
// needs a password entry.
std::string userName() { return getpwuid(getuid())->pw_name; }

// at_ms of change id as the store holds it.
std::int64_t recordedTime(const HistoryFixture& fixture, std::int64_t id) {
    // stoll stops at the line break runSql puts after the row. If there is no such change the text
    // is empty and stoll throws, which fails the test.
    return std::stoll(runSql(fixture.store(), "SELECT at_ms FROM history WHERE seq = " + std::to_string(id)));
}

// The time in the fixture's zone (+01:00), its date and time as format lays them out.
std::string inZone(std::int64_t atMs, const char* format) {
    // Adding the hour by hand and formatting with gmtime_r gives +01:00 whatever time zone the
    // test process itself runs in.
    const std::time_t seconds = static_cast<std::time_t>(atMs / 1000) + 3600;
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[64];
    std::strftime(text, sizeof text, format, &fields);
    return text;
}

// The fraction is padded to three digits, as strftime has no field for it: a time ending in 7 ms
// gives ".007", not ".7".
std::string withMilliseconds(std::int64_t atMs, const char* format) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(atMs % 1000));
    return inZone(atMs, format) + fraction;
}

// UTC milliseconds of a date and time in UTC.
std::int64_t utcMs(int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&fields)) * 1000;
}

// For 0 this gives "1970-01-01T01:00:00.000+01:00": the hour is already shifted, and the offset
// says so.
std::string isoTime(std::int64_t atMs) { return withMilliseconds(atMs, "%Y-%m-%dT%H:%M:%S") + "+01:00"; }

// Reads the history back only through the host's own command, so the tests built on it check what
// a person would see; the store is queried directly just for the recorded times.
class HostHistory : public HistoryFixture {
protected:
    // Warnings count as failures too: standard error has to be empty even when the exit code is 0.
    std::vector<std::string> historyLines(const std::vector<std::string>& options = {}) const {
        std::vector<std::string> arguments{"history"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const HostResult result = host(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return linesOf(result.out);
    }
    // Keeps the order of the printed lines, so comparing the ids with ElementsAre checks newest
    // first as well as which changes are shown.
    std::vector<std::int64_t> shownIds(const std::vector<std::string>& options) const {
        std::vector<std::int64_t> ids;
        for (const std::string& line : historyLines(options)) ids.push_back(idOf(line));
        return ids;
    }
    // at(0) throws when nothing was printed, so an empty history fails the test instead of reading
    // past the end.
    json newestJson() const { return json::parse(historyLines({"--json", "--limit", "1"}).at(0)); }
};

// ---- Each kind of setting, as a line and as JSON

struct Kind {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* assignment;
    const char* shown;  // name, old -> new, as the line shows them
    json object;        // the JSON object's members from "name" to "after"
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages, not the
// bytes of the struct.
void PrintTo(const Kind& row, std::ostream* out) { *out << row.name; }

// WithParamInterface adds GetParam() to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class HostHistoryKinds : public HostHistory, public ::testing::WithParamInterface<Kind> {};

// Makes one change with set and checks it in both forms. The time comes from the store and the pid
// from the printed line, since the test can know neither beforehand; the rest is spelled out.
// Change 1 is the set itself, as making the store leaves no history.
TEST_P(HostHistoryKinds, ShowTheChangeInTheHostsNamesWithItsTimeAuthorAndCommand) {
    makeStore();
    run({"set", GetParam().assignment});
    const std::int64_t at = recordedTime(*this, 1);

    const std::vector<std::string> lines = historyLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string start =
        "1  " + withMilliseconds(at, "%Y-%m-%d %H:%M:%S") + " +0100  " + GetParam().shown + "  cs2-host[";
    const std::string end = "]  " + userName() + "  set";
    ASSERT_THAT(lines[0], ::testing::StartsWith(start));
    ASSERT_THAT(lines[0], ::testing::EndsWith(end));
    // What is left between start and end is the pid. The two assertions before this must stay
    // fatal: on a line of another shape the lengths would not fit and the subtraction could wrap.
    const std::string pid = lines[0].substr(start.size(), lines[0].size() - start.size() - end.size());
    ASSERT_THAT(pid, ::testing::MatchesRegex("[0-9]+"));

    // Put together from the id and time, the row's own members, and the writer. Comparing whole
    // objects also catches a member too many.
    json expected{{"id", 1}, {"time", isoTime(at)}};
    expected.update(GetParam().object);
    expected.update(json{{"program", "cs2-host"},
                         {"pid", std::stoll(pid)},
                         {"uid", getuid()},
                         {"user", userName()},
                         {"command", "set"}});
    const json object = newestJson();
    EXPECT_EQ(object, expected);
    // nlohmann::json sorts its members by key, so the comparison above says nothing about their
    // order. ordered_json keeps them as printed.
    const auto ordered = nlohmann::ordered_json::parse(historyLines({"--json"}).at(0));
    std::vector<std::string> order;
    for (auto member = ordered.begin(); member != ordered.end(); ++member) order.push_back(member.key());
    EXPECT_THAT(order, ElementsAre("id", "time", "name", "node", "attribute", "kind", "before", "after", "program",
                                   "pid", "uid", "user", "command"));
}

// The node is fixed because the settings in kKinds all belong to node 134. The order of members
// here does not matter, as the comparison ignores it.
json member(const char* name, std::int32_t attribute, const char* kind, json before, json after) {
    return json{{"name", name}, {"node", 134},      {"attribute", attribute},
                {"kind", kind}, {"before", before}, {"after", after}};
}

// The old values are those a new store holds, so a changed factory value needs its row changed
// too. An enumeration shows its name and number, as in "perceptual (0)", while the two switches
// look alike although one is kept as a value record.
const Kind kKinds[] = {
    {"Text", "text446=Fogra 39", "text446  \"\" -> \"Fogra 39\"",
     member("text446", 446, "text", {{"value", ""}}, {{"value", "Fogra 39"}})},
    {"Switch", "flag485=on", "flag485  off -> on",
     member("flag485", 485, "switch", {{"value", false}}, {{"value", true}})},
    {"SwitchKeptAsAValueRecord", "monochrome381=on", "monochrome381  off -> on",
     member("monochrome381", 381, "switch", {{"value", false}}, {{"value", true}})},
    {"Enumeration", "renderingIntent449=saturation", "renderingIntent449  perceptual (0) -> saturation (2)",
     member("renderingIntent449", 449, "enumeration", {{"value", "perceptual"}, {"number", 0}},
            {{"value", "saturation"}, {"number", 2}})},
};

INSTANTIATE_TEST_SUITE_P(History, HostHistoryKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks only at the newest change after each command, so each one has to make a change of its own,
// and their order matters: reset takes back the set, undo the import, and restore needs change 1
// to exist.
TEST_F(HostHistory, EachChangingCommandRecordsItselfAndAnImportItsFileAsGiven) {
    makeStore();
    const std::string document = (directory() / "in.json").string();
    std::ofstream(document) << R"({"format": "cs2-settings", "version": 1, "settings": {"text446": "from a file"}})";
    const std::string fromInput = (directory() / "stdin.json").string();
    std::ofstream(fromInput) << R"({"format": "cs2-settings", "version": 1, "settings": {"text446": "from stdin"}})";
    // Only import records its argument, and as typed: "in.json" stays relative. The arguments of
    // set, reset and restore are left out of what is recorded.
    const struct {
        std::vector<std::string> arguments;
        const char* recorded;
    } commands[] = {
        {{"set", "text446=set"}, "set"},           {{"reset", "text446"}, "reset"},
        {{"import", "in.json"}, "import in.json"}, {{"undo"}, "undo"},
        {{"restore", "--to", "1"}, "restore"},
    };
    for (const auto& command : commands) {
        run(command.arguments);
        EXPECT_EQ(newestJson()["command"], command.recorded) << command.arguments[0];
    }
    cs2hosttest::HostOptions input;
    // The host reads this file as its standard input, yet the history keeps the dash that was
    // typed, not the file's name.
    input.standardInput = fromInput;
    ASSERT_EQ(host({"import", "-"}, input).exitCode, 0);
    EXPECT_EQ(newestJson()["command"], "import -");
}

// Long texts, which the history keeps once, show whole before and after wherever a command
// shows or takes back a change: history, undo, restore and restore-backup (whose history,
// the backup's, takes the place of the change it was made before).
TEST_F(HostHistory, ShowsAndTakesBackLongTextsWholeThroughEveryCommand) {
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    const std::string c(3000, 'c');
    makeStore();
    run({"set", "text446=" + a});
    run({"set", "text446=" + b});
    const std::string backup = (directory() / "backup.db").string();
    run({"backup", backup});
    run({"set", "text446=" + c});
    run({"restore-backup", backup});
    run({"undo"});
    run({"restore", "--to", "1"});
    const std::pair<std::string, std::string> expected[] = {
        {c, a}, {b, c}, {c, b}, {a, b}, {"", a},
    };
    const std::vector<std::string> lines = historyLines({"--json"});
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json change = json::parse(lines[i]);
        EXPECT_EQ(change["before"]["value"], expected[i].first) << change["id"] << ' ' << change["command"];
        EXPECT_EQ(change["after"]["value"], expected[i].second) << change["id"] << ' ' << change["command"];
    }
    EXPECT_EQ(host({"get", "text446", "--value"}).out, a + "\n");
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// A file name may hold any byte but '/': one with a line break and an escape sequence is
// shown quoted and escaped, on the change's one line, and given as it is in JSON.
TEST_F(HostHistory, ShowsACommandThatHoldsControlCharactersEscapedOnItsOneLine) {
    makeStore();
    // After the line break the name goes on like a history line, with an id and two spaces.
    // Printed as it is, it would look like a change 999.
    const std::string name = "in\n999  forged\x1b[31m.json";
    std::ofstream(directory() / name) << R"({"format": "cs2-settings", "version": 1, "settings": {"flag550": true}})";
    run({"import", name});
    const HostResult shown = host({"history", "--limit", "1"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The one line break allowed is the one that ends the change's line.
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 1);
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_THAT(shown.out, HasSubstr(R"("import in\n999  forged\u001b[31m.json")"));
    // Parsing the JSON undoes its escapes, so the command compares equal to the name's real bytes.
    EXPECT_EQ(newestJson()["command"], "import " + name);
}

// Bytes that are not UTF-8 in a recorded text, in one of an attribute the host does not know
// and in the writer's names: every JSON line still parses, with each such byte as U+FFFD, the
// way get --json gives a stored text.
TEST_F(HostHistory, JsonIsValidWhateverARowHoldsWithBytesThatAreNotUtf8AsGetGivesThem) {
    makeStore();
    run({"set", "text446=x"});
    const std::string broken = "CAST(X'636166E9' AS TEXT)";  // "caf" and a lone 0xE9
    const std::string replaced = "caf\xEF\xBF\xBD";
    runSql(store(), "UPDATE history SET new_text = " + broken + ", program = " + broken + ", user = " + broken +
                        ", command = " + broken);
    runSql(store(), "UPDATE attributes SET text = " + broken + " WHERE id = 446");
    recordChange("(SELECT key FROM nodes WHERE id = 134), 999, 'text', CAST(X'FF' AS TEXT), NULL, NULL, 'text', " +
                 broken + ", NULL, NULL");

    const std::vector<std::string> lines = historyLines({"--json"});
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) ASSERT_TRUE(json::accept(line)) << line;
    const json unknown = json::parse(lines[0]);
    EXPECT_EQ(unknown["before"], json({{"stored", {{"kind", "text"}, {"text", "\xEF\xBF\xBD"}}}}));
    EXPECT_EQ(unknown["after"], json({{"stored", {{"kind", "text"}, {"text", replaced}}}}));
    const json known = json::parse(lines[1]);
    EXPECT_EQ(known["after"], json({{"value", replaced}}));
    for (const char* name : {"program", "user", "command"}) EXPECT_EQ(known[name], replaced) << name;

    const HostResult got = host({"get", "text446", "--json"});
    ASSERT_TRUE(json::accept(got.out)) << got.out;
    EXPECT_EQ(json::parse(got.out)["value"], known["after"]["value"]);
}

// ---- Which changes

TEST_F(HostHistory, ShowsTheChangesOfTheSettingsNamedNewestFirstAtMostLimitAndSinceATime) {
    makeStore();
    run({"set", "text446=a"});
    run({"set", "flag485=on"});
    // One command with two assignments records two changes, in the order given: text446 is change
    // 3 and attribute 449 is change 4.
    run({"set", "text446=b", "449=saturation"});
    EXPECT_THAT(shownIds({}), ElementsAre(4, 3, 2, 1));
    EXPECT_THAT(shownIds({"text446"}), ElementsAre(3, 1));
    // A setting may be named in any case or by its attribute id, and several names widen the
    // choice.
    EXPECT_THAT(shownIds({"TEXT446", "449"}), ElementsAre(4, 3, 1));
    EXPECT_THAT(shownIds({"--limit", "2"}), ElementsAre(4, 3));
    // The limit counts after the names are applied. The newest change of all is 4, so limiting
    // first would leave nothing for text446.
    EXPECT_THAT(shownIds({"text446", "--limit", "1"}), ElementsAre(3));

    // The first two made three days ago.
    runSql(store(), "UPDATE history SET at_ms = at_ms - " + std::to_string(3 * kDayMs) + " WHERE seq <= 2");
    // Changes 1 and 2 are now three days old: one day leaves them out, and the four days below
    // take them in.
    EXPECT_THAT(shownIds({"--since", "1d"}), ElementsAre(4, 3));
    EXPECT_THAT(shownIds({"--since", "4d"}), ElementsAre(4, 3, 2, 1));
    // The time given is included: this is the exact millisecond of change 3, and 3 is still
    // listed.
    EXPECT_THAT(shownIds({"--since", isoTime(recordedTime(*this, 3))}), ElementsAre(4, 3));
    // A time without an offset is read in the fixture's zone. One day after change 2 is about two
    // days ago, between the old pair and the new one.
    EXPECT_THAT(shownIds({"--since", inZone(recordedTime(*this, 2) + kDayMs, "%Y-%m-%d %H:%M")}), ElementsAre(4, 3));
    // A date alone will do as well; the day before change 2 lies before all four changes.
    EXPECT_THAT(shownIds({"--since", inZone(recordedTime(*this, 2) - kDayMs, "%Y-%m-%d")}), ElementsAre(4, 3, 2, 1));
    // Both filters hold together: change 1 is of text446 but too old, and change 4 is new but of
    // another setting.
    EXPECT_THAT(shownIds({"text446", "--since", "2d"}), ElementsAre(3));
}

// Longer than the pages the command reads it in, with and without a filter and a limit.
TEST_F(HostHistory, ShowsAHistoryOfManyPagesWholeEachChangeOnce) {
    makeStore();
    run({"set", "text446=a"});
    constexpr std::int64_t kChanges = 2600;
    // Changes 2 to kChanges as copies of the first, those of odd id of text447.
    runSql(store(), "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(kChanges) +
                        ") INSERT INTO history SELECT n.i, at_ms, program, pid, uid, user, command, node, "
                        "CASE n.i % 2 WHEN 0 THEN id ELSE 447 END, old_kind, old_text, old_number, old_type_code, "
                        "new_kind, new_text, new_number, new_type_code, old_from FROM n, history WHERE seq = 1");
    std::vector<std::int64_t> newestFirst;
    for (std::int64_t id = kChanges; id >= 1; --id) newestFirst.push_back(id);
    EXPECT_EQ(shownIds({}), newestFirst);
    EXPECT_EQ(shownIds({"--limit", "2048"}),
              std::vector<std::int64_t>(newestFirst.begin(), newestFirst.begin() + 2048));
    std::vector<std::int64_t> odd;
    for (std::int64_t id = kChanges - 1; odd.size() < 1100; id -= 2) odd.push_back(id);
    EXPECT_EQ(shownIds({"text447", "--limit", "1100"}), odd);
}

TEST_F(HostHistory, ABadTimeOrIdIsAUsageErrorNamingTheOptionAndTouchesNoFile) {
    makeStore();
    run({"set", "text446=a"});
    const auto files = cs2hosttest::contentsOf(directory());
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refused[] = {
        {{"history", "--since", "soon"}, "--since: \"soon\" is not a time"},
        {{"history", "--since", "2026-02-30"}, "--since: \"2026-02-30\" is not a time"},
        {{"history", "--since", "2100-02-29"}, "--since: \"2100-02-29\" is not a time"},
        {{"history", "--since", ""}, "--since: the value is empty"},
        {{"restore", "--at", "90"}, "--at: \"90\" is not a time"},
        {{"restore", "--at", "2100-02-29"}, "--at: \"2100-02-29\" is not a time"},
        {{"restore", "--at", ""}, "--at: the value is empty"},
        {{"restore", "--to", "first"}, "--to: \"first\" is not the id of a change"},
        {{"restore", "--to", "12345678901234567890"}, "--to: \"12345678901234567890\" is not the id of a change"},
        {{"restore", "--to", ""}, "--to: the value is empty"},
        {{"restore"}, "restore needs --to ID or --at TIME"},
        {{"restore", "--to", "1", "--at", "2h"}, "excludes"},
        {{"history", "nosuchsetting"}, "no setting is named \"nosuchsetting\""},
        {{"undo", "0"}, "N"},
    };
    for (const auto& command : refused) {
        const HostResult result = host(command.arguments);
        EXPECT_EQ(result.exitCode, 2) << command.message;
        EXPECT_EQ(result.out, "") << command.message;
        EXPECT_THAT(result.err, HasSubstr(command.message));
        EXPECT_EQ(cs2hosttest::contentsOf(directory()), files) << command.message;
    }
}

// Two changes, the day before and the day after.
TEST_F(HostHistory, TakesFebruary29OfALeapCenturyAsAnyDate) {
    makeStore();
    run({"set", "text446=a"});
    run({"set", "text446=b"});
    runSql(store(), "UPDATE history SET at_ms = " + std::to_string(utcMs(2000, 2, 28, 12, 0)) + " + (seq - 1) * " +
                        std::to_string(2 * kDayMs));
    EXPECT_THAT(shownIds({"--since", "2000-02-29"}), ElementsAre(2));
    const HostResult restored = host({"restore", "--at", "2000-02-29", "--dry-run"});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, "text446: \"b\" -> \"a\"\n");
}

// The hour the clocks repeat and the one they skip, east and west of UTC, in the zones of the
// system's zone files.
struct ClockChanges {
    const char* zone;
    const char* repeated;    // a local time that came twice, an hour apart
    std::int64_t earlierMs;  // the first time it came
    const char* skipped;     // a local time that never came
};

void PrintTo(const ClockChanges& row, std::ostream* out) { *out << row.zone; }

class HostHistoryClockChanges : public HostHistory, public ::testing::WithParamInterface<ClockChanges> {};

// Two changes, one at each instant of the repeated local time: the earlier instant is taken,
// so that history shows both and restore takes back the second.
TEST_P(HostHistoryClockChanges, ALocalTimeThatCameTwiceIsTheEarlierAndOneThatNeverCameIsAUsageError) {
    setenv("TZ", GetParam().zone, 1);
    makeStore();
    run({"set", "text446=a"});
    run({"set", "text446=b"});
    runSql(store(), "UPDATE history SET at_ms = " + std::to_string(GetParam().earlierMs) + " + (seq - 1) * 3600000");
    EXPECT_THAT(shownIds({"--since", GetParam().repeated}), ElementsAre(2, 1));
    const HostResult restored = host({"restore", "--at", GetParam().repeated, "--dry-run"});
    EXPECT_EQ(restored.out, "text446: \"b\" -> \"a\"\n") << restored.err;

    const auto files = cs2hosttest::contentsOf(directory());
    for (const auto& [command, option] : {std::pair{"history", "--since"}, std::pair{"restore", "--at"}}) {
        const HostResult refused = host({command, option, GetParam().skipped});
        EXPECT_EQ(refused.exitCode, 2) << option;
        EXPECT_THAT(refused.err,
                    HasSubstr(std::string(option) + ": \"" + GetParam().skipped + "\" is not a local time"));
    }
    EXPECT_EQ(cs2hosttest::contentsOf(directory()), files);
}

const ClockChanges kClockChanges[] = {
    {"Europe/Berlin", "2026-10-25 02:30", utcMs(2026, 10, 25, 0, 30), "2026-03-29 02:30"},
    {"America/New_York", "2026-11-01 01:30", utcMs(2026, 11, 1, 5, 30), "2026-03-08 02:30"},
};

INSTANTIATE_TEST_SUITE_P(History, HostHistoryClockChanges, ::testing::ValuesIn(kClockChanges), [](const auto& info) {
    std::string name = info.param.zone;
    name.erase(0, name.find('/') + 1);
    return name;
});

// No makeStore() here, so the directory starts empty and has to stay so, even for the commands
// that would write. watch has to end as well, since host() waits for it.
TEST_F(HostHistory, WithoutAStoreEachHistoryCommandFailsAndMakesNothing) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"history"}, {"watch"}, {"undo"}, {"undo", "--dry-run"}, {"restore", "--to", "1"}}) {
        const HostResult result = host(command);
        EXPECT_EQ(result.exitCode, 1) << command[0];
        EXPECT_THAT(result.err, HasSubstr("no store exists at \"" + store().string() + "\" yet"));
        EXPECT_EQ(filesIn(directory()), std::vector<std::string>{}) << command[0] << " made a file";
    }
}

// ---- Values the host cannot show in its names

struct Unshown {
    const char* name;
    std::int32_t node;    // the id of the node, which the store's key stands for
    // SQL text put into the statement as it stands: the attribute's id, then kind, text, number
    // and type code of the old value, then the same four of the new one.
    const char* columns;  // from the attribute's id on
    const char* shown;    // the line's part from the setting's name to the new value
    // A null here means the attribute had no value before the change.
    json before;
    json after;  // "error" stands for the plug-in's report
};

void PrintTo(const Unshown& row, std::ostream* out) { *out << row.name; }

class HostHistoryUnshown : public HostHistory, public ::testing::WithParamInterface<Unshown> {};

// Puts the row into the history with recordChange() instead of running set, so it can hold values
// the host has no names for. historyLines() demands exit code 0, so a value that cannot be
// translated must not make the command fail.
TEST_P(HostHistoryUnshown, ShowsTheValueAsStoredWithANoteAndNeverFails) {
    makeStore();
    // The history refers to a node by its key in the store, so the key is looked up from the id
    // the row gives.
    recordChange("(SELECT key FROM nodes WHERE id = " + std::to_string(GetParam().node) + "), " + GetParam().columns);

    const std::vector<std::string> lines = historyLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(std::string("  ") + GetParam().shown + "  other-writer[42]  someone"));
    EXPECT_THAT(lines[0], ::testing::EndsWith("someone"));
    const json object = newestJson();
    EXPECT_EQ(object["before"], GetParam().before);
    // A copy, because the error is checked in parts and then replaced by the word "error", so that
    // the rest can be compared whole with the row.
    json after = object["after"];
    if (GetParam().after.contains("error")) {
        EXPECT_EQ(after["error"]["component"], "COLOR");
        // The message has to mention 9, the stored number that has no translation; its full
        // wording is left open.
        EXPECT_THAT(after["error"]["message"].get<std::string>(), HasSubstr("9"));
        after["error"] = "error";
    }
    EXPECT_EQ(after, GetParam().after);
    // This change was recorded without a command: the line ends at the user, and JSON still has
    // the member, as null.
    EXPECT_EQ(object["command"], nullptr);
}

// The stored number need not be the one shown: 3 in the first row reads as "perceptual (0)", while
// 9 has no translation and appears as stored. In the last two rows the values are sound but the
// setting has no name. Attribute 446 is text446 on node 134 only, so on node 171 the ids are shown
// instead.
const Unshown kUnshown[] = {
    {"EnumerationValueOutOfRange",
     134,
     "449, 'record', 'INTENT_PERCEPTUAL', 3, 94, 'record', 'NINE', 9, 94",
     "renderingIntent449  perceptual (0) -> record 9 (type 94, \"NINE\") <not translatable>",
     {{"value", "perceptual"}, {"number", 0}},
     {{"stored", {{"kind", "record"}, {"number", 9}, {"typeCode", 94}, {"text", "NINE"}}}, {"error", "error"}}},
    {"TextWhereARecordBelongs",
     134,
     "449, 'record', 'INTENT_PERCEPTUAL', 3, 94, 'text', 'abc', NULL, NULL",
     "renderingIntent449  perceptual (0) -> \"abc\" <damaged: the recorded value is a text, not a value record>",
     {{"value", "perceptual"}, {"number", 0}},
     {{"stored", {{"kind", "text"}, {"text", "abc"}}},
      {"damaged", "the recorded value is a text, not a value record"}}},
    {"AbsentBefore",
     134,
     "447, NULL, NULL, NULL, NULL, 'text', 'x', NULL, NULL",
     "text447  <absent> -> \"x\"",
     nullptr,
     {{"value", "x"}}},
    {"AttributeTheHostDoesNotKnow",
     134,
     "999, 'flag', NULL, 0, NULL, 'flag', NULL, 1, NULL",
     "attribute 999 of node 134  flag 0 -> flag 1",
     {{"stored", {{"kind", "flag"}, {"number", 0}}}},
     {{"stored", {{"kind", "flag"}, {"number", 1}}}}},
    {"NodeTheHostDoesNotKnow",
     171,
     "446, 'text', 'p', NULL, NULL, 'text', 'q', NULL, NULL",
     "attribute 446 of node 171  \"p\" -> \"q\"",
     {{"stored", {{"kind", "text"}, {"text", "p"}}}},
     {{"stored", {{"kind", "text"}, {"text", "q"}}}}},
};

// The prefix History is used twice in this file; the test names stay apart because the fixture's
// name is part of them.
INSTANTIATE_TEST_SUITE_P(History, HostHistoryUnshown, ::testing::ValuesIn(kUnshown),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
