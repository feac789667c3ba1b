// cs2-host's commands run as a person runs them: stdout, stderr, exit code and the store
// afterwards.
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "HostFixture.h"

namespace {

using cs2hosttest::filesIn;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::kStoreFiles;
using nlohmann::ordered_json;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The factory settings, in the order of IRemAccess, as export writes them.
const ordered_json kFactoryDocument = ordered_json::parse(R"({
  "format": "cs2-settings", "version": 1,
  "settings": {
    "text446": "", "renderingIntent449": "perceptual", "text447": "",
    "renderingIntent450": "relative-colorimetric", "monochrome381": false, "flag485": false,
    "imageMoireReduction486": "off", "flag481": false, "flag451": false, "text533": "", "text532": "",
    "flag661": false, "overruleEmbeddedProfileIntent548": "off", "overruleEmbeddedProfileIntent549": "off",
    "text744": "", "text743": "", "text745": "", "maximumCoveragePriority763": "color",
    "forceBlackOverprint597": "off", "flag550": false
  }
})");

// getline drops the newline and yields no empty last line, so "a\nb\n" gives two lines. The size
// of the result is therefore the number of lines the program printed.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Adds nothing to the fixture; it only gives these tests their suite name. GoogleTest builds a new
// fixture for each test, so each one starts in an empty scratch directory of its own.
class HostCommands : public HostFixture {};

TEST_F(HostCommands, AMissingStoreReadsAsTheFactorySettingsAndOnlyAWriteMakesIt) {
    // These command lines must leave a missing store missing. The last one is a write, but it
    // names a plug-in that the scratch directory does not hold, so it must fail before it gets as
    // far as making a store. The first element spells out its type because the loop cannot deduce
    // one from the bare braces of the others.
    for (const std::vector<std::string>& reading : {std::vector<std::string>{"show"},
                                                    {"get", "449"},
                                                    {"export"},
                                                    {"lifecycle"},
                                                    {"check"},
                                                    {"--plugin", "no-such.so", "set", "485=on"}}) {
        const HostResult result = host(reading);
        EXPECT_THAT(result.err, Not(HasSubstr("made a new store"))) << reading[0];
        // Lists the whole directory instead of looking for the store alone, so a stray file beside
        // the store fails too. Checking after each run lets the message name the command that made
        // it.
        EXPECT_EQ(filesIn(directory()), std::vector<std::string>{}) << reading[0] << " made a file";
    }
    const HostResult shown = host({"show"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_THAT(shown.err, HasSubstr("no store exists at \"" + store().string() + "\""));
    const std::vector<std::string> lines = linesOf(shown.out);
    // One line for each of the 20 settings in kFactoryDocument. This is an ASSERT because lines[1]
    // is read below, which would be out of bounds if show printed nothing.
    ASSERT_EQ(lines.size(), 20u);
    // A star marks a value that differs from the factory setting, so a store that does not exist
    // must show none.
    for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr("*")));
    EXPECT_EQ(lines[1], "renderingIntent449                449  enumeration  perceptual (0)");
    // An ordered_json object compares its members in sequence, so this checks the order export
    // writes as well as the values.
    EXPECT_EQ(ordered_json::parse(exported()), kFactoryDocument);
    // 485 is off already, so this set changes no value, yet it is a write and must still make the
    // store. The export below then shows that the new store holds the factory settings.
    EXPECT_THAT(host({"set", "485=off"}).err, HasSubstr("made a new store"));
    EXPECT_EQ(filesIn(directory()), kStoreFiles);
    EXPECT_EQ(ordered_json::parse(exported()), kFactoryDocument);
}

// One set and the text that get must print afterwards. The end of shown matters: "  *" requires
// the mark of a changed value, while "\n" requires the line to end right after the value, so with
// no mark.
struct Assignment {
    const char* name;
    const char* argument;  // as a person writes it after set
    const char* shown;     // what get then shows
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name when a
// test fails. Without it, it would dump the bytes of the struct.
void PrintTo(const Assignment& row, std::ostream* out) { *out << row.name; }

// WithParamInterface adds the row to a fixture that is not parameterized itself. Each row still
// runs with its own directory and store.
class HostAssignments : public HostFixture, public ::testing::WithParamInterface<Assignment> {};

TEST_P(HostAssignments, SetWritesWhatGetReadsBackInTheNextProcess) {
    const HostResult set = host({"set", GetParam().argument});
    // An ASSERT, since what get prints says nothing about the row once set has failed. The get
    // below is a second process, so the value can reach it only through the store.
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Cuts at the first equals sign, so "text744=a=b" asks for text744 and leaves "a=b" as the
    // value. The name stays as the row spells it, which makes get accept the same upper-case names
    // and bare attribute ids as set.
    const std::string name = std::string(GetParam().argument).substr(0, std::string(GetParam().argument).find('='));
    const HostResult got = host({"get", name});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    // The two blanks in front tie the match to the start of the value column, so a longer value
    // that merely ends in the same words does not pass.
    EXPECT_THAT(got.out, HasSubstr(std::string("  ") + GetParam().shown));
}

// Rows whose value equals the factory setting expect no star: RENDERINGINTENT450=Relative writes
// relative-colorimetric, which 450 has from the start, so its line ends after "(1)". 449=absolute
// moves away from perceptual and so ends in a star. When a factory setting changes, the ends of
// these strings change with it.
const Assignment kAssignments[] = {
    {"IntentByName", "renderingIntent449=saturation", "saturation (2)  *"},
    {"NameInAnyCaseAndIppKeyword", "RENDERINGINTENT450=Relative", "relative-colorimetric (1)\n"},
    {"BareAttributeIdAndIppKeyword", "449=absolute", "absolute-colorimetric (3)  *"},
    {"EnumerationByNumber", "486=3", "stronger (3)  *"},
    {"BritishSpelling", "maximumCoveragePriority763=colour", "color (0)\n"},
    {"OtherEnumerationNames", "forceBlackOverprint597=Text-And-Graphics", "text-and-graphics (2)  *"},
    {"OverruleName", "overruleEmbeddedProfileIntent549=profile-and-rendering-intent",
     "profile-and-rendering-intent (2)  *"},
    {"SwitchYes", "monochrome381=yes", "on  *"},
    {"SwitchTrue", "flag485=TRUE", "on  *"},
    {"SwitchOne", "flag550=1", "on  *"},
    {"TextAsGiven", "text446=sRGB IEC61966-2.1", "\"sRGB IEC61966-2.1\"  *"},
    {"TextHoldingAnEqualsSign", "text744=a=b", "\"a=b\"  *"},
    {"EmptyText", "text745=", "\"\"\n"},
};

// The lambda makes the row's name the end of the test's name, in place of an index. GoogleTest
// requires these names to be unique and made of letters, digits and underscores, which binds the
// name field of each new row.
INSTANTIATE_TEST_SUITE_P(Values, HostAssignments, ::testing::ValuesIn(kAssignments),
                         [](const auto& info) { return std::string(info.param.name); });

// A command line that must be refused, without the program name and without the --store that
// host() puts in front. An empty arguments vector stands for a call with no command.
struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;  // part of what stderr says
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

class HostRefusals : public HostFixture, public ::testing::WithParamInterface<Refusal> {};

// Exit code 2 is the usage error that --help lists. Standard output must stay empty, so a script
// that reads it never mistakes a complaint for a result.
TEST_P(HostRefusals, ExitTwoNamingWhatIsAllowedAndTouchNoStore) {
    const HostResult refused = host(GetParam().arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, HasSubstr(GetParam().message));
    EXPECT_FALSE(std::filesystem::exists(store())) << "the store was made";
}

// Several rows pin more than a single message. EveryBadValueOfOneSet expects both bad values
// reported in one run, in the order given, with the good text446 between them left out. NamedTwice
// names one setting by its name and by its bare attribute id, so duplicates must be found after
// names are resolved. In TextThatIsNotUtf8 the byte e9 opens a three-byte UTF-8 sequence that
// never continues.
const Refusal kRefusals[] = {
    {"SwitchWord", {"set", "flag485=maybe"}, "flag485: \"maybe\" is not allowed; allowed: on, off (also true, false"},
    {"IntentName",
     {"set", "449=vivid"},
     "allowed: perceptual (0), relative-colorimetric (1), saturation (2), "
     "absolute-colorimetric (3) (also relative = relative-colorimetric"},
    {"NumberWithoutValue",
     {"set", "overruleEmbeddedProfileIntent548=3"},
     "allowed: off (0), rendering-intent (1), profile-and-rendering-intent (2)"},
    {"UnknownSetting", {"get", "flag999"}, "no setting is named \"flag999\""},
    {"MistypedSetting", {"get", "renderingIntent49"}, "(did you mean \"renderingIntent449\"?)"},
    {"MistypedCommand", {"--store", "x.db", "shwo"}, "cs2-host: no command \"shwo\" (did you mean \"show\"?)"},
    {"EveryBadValueOfOneSet",
     {"set", "485=maybe", "text446=fine", "449=vivid"},
     "flag485: \"maybe\" is not allowed; allowed: on, off (also true, false, yes, no, 1, 0)\n"
     "cs2-host: renderingIntent449: \"vivid\" is not allowed"},
    {"TextThatIsNotUtf8", {"set", "text446=caf\xe9"}, "text446: the text is not valid UTF-8"},
    {"ResetOfNothing", {"reset", "--quiet"}, "reset needs NAME ... or --all"},
    {"NoEqualsSign", {"set", "text446"}, "\"text446\" is not of the form NAME=VALUE"},
    {"NamedTwice", {"set", "flag485=on", "485=off"}, "flag485 is named more than once"},
    {"ResetWithoutNames", {"reset"}, "--all"},
    {"NoCommand", {}, "A subcommand is required"},
    {"UnknownOption", {"show", "--colour"}, "cs2-host: The following argument was not expected: --colour"},
    {"ValueAndJson", {"get", "449", "--value", "--json"}, "--json excludes --value"},
    {"ImportAsJsonAndQuiet", {"import", "-", "--quiet", "--json"}, "--quiet excludes --json"},
    {"EmptyPlugIn", {"--plugin", "", "set", "485=on"}, "--plugin: the value is empty"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, HostRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The bad value stands third of four, behind two good ones and ahead of another. A set that wrote
// as it went would leave flag485 and 449 changed by the time it met 486.
TEST_F(HostCommands, SetChecksEveryValueBeforeWritingAny) {
    // Gives the store a text that is not the factory one, so that the export taken next differs
    // both from a reset store and from one where "after" was written.
    ASSERT_EQ(host({"set", "text446=before"}).exitCode, 0);
    const std::string before = exported();
    const HostResult refused = host({"set", "flag485=on", "449=saturation", "486=vivid", "text446=after"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("imageMoireReduction486: \"vivid\" is not allowed"));
    EXPECT_EQ(exported(), before);
}

TEST_F(HostCommands, SetPrintsEachValueThatChanges) {
    // text446 is empty already, so its assignment succeeds but prints no line. The lines follow
    // the order of the arguments, not of the export, where 449 comes before 485.
    const HostResult set = host({"set", "flag485=on", "text446=", "449=relative"});
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(set.out, "flag485: off -> on\nrenderingIntent449: perceptual (0) -> relative-colorimetric (1)\n");
}

TEST_F(HostCommands, ResetPutsTheNamedSettingsBackAndAllOfThemWithAll) {
    // Changes four settings and resets two by name, so that text533 and 763 can show that a named
    // reset leaves the others alone and that --all then takes them back.
    ASSERT_EQ(host({"set", "flag485=on", "449=saturation", "text533=x", "763=resolution"}).exitCode, 0);
    // The second name is in lower case, yet the line printed must carry the setting's own
    // spelling, renderingIntent449.
    const HostResult named = host({"reset", "flag485", "renderingintent449"});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.out, "flag485: on -> off\nrenderingIntent449: saturation (2) -> perceptual (0)\n");
    const ordered_json afterNamed = ordered_json::parse(exported());
    EXPECT_EQ(afterNamed["settings"]["text533"], "x");
    EXPECT_EQ(afterNamed["settings"]["flag485"], false);

    EXPECT_EQ(host({"reset", "--all"}).exitCode, 0);
    EXPECT_EQ(ordered_json::parse(exported()), kFactoryDocument);
}

TEST_F(HostCommands, ImportDryRunShowsWhatWouldChangeAndWritesNothing) {
    ordered_json document = kFactoryDocument;
    // Replaces all the settings and keeps format and version, so this document names just five. A
    // list whose elements are all pairs starting with a string becomes a JSON object. The pairs
    // mix the accepted forms: names and a bare attribute id, value names, a boolean and a number.
    document["settings"] = {{"renderingIntent449", "saturation"},
                            {"flag485", true},
                            {"text446", "sRGB"},
                            {"486", 2},
                            {"monochrome381", "off"}};
    const std::filesystem::path file = directory() / "settings.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program reads the file.
    std::ofstream(file) << document.dump();
    const std::string before = exported();

    const HostResult dryRun = host({"import", file.string(), "--dry-run"});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    // Four lines for five settings: monochrome381 is off already and is not listed. The order is
    // that of the document, and 486 appears under its full name. The dry run and the real import
    // must both print exactly this text, so a preview cannot differ from what is then done.
    const std::string changes =
        "renderingIntent449: perceptual (0) -> saturation (2)\nflag485: off -> on\n"
        "text446: \"\" -> \"sRGB\"\nimageMoireReduction486: off (0) -> strong (2)\n";
    EXPECT_EQ(dryRun.out, changes);
    EXPECT_THAT(dryRun.err, HasSubstr("nothing was written"));
    EXPECT_EQ(exported(), before);

    const HostResult imported = host({"import", file.string()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, changes);
    const ordered_json after = ordered_json::parse(exported());
    EXPECT_EQ(after["settings"]["imageMoireReduction486"], "strong");
    EXPECT_EQ(after["settings"]["text446"], "sRGB");
}

TEST_F(HostCommands, ExportThenImportOnAnotherStoreGivesTheSameSettings) {
    // Covers a switch, enumerations and a text. The tab in the text must be escaped in JSON and
    // come back as a tab.
    ASSERT_EQ(host({"set", "flag661=on", "450=saturation", "text743=line\twith tab", "597=disable-text"}).exitCode, 0);
    const std::filesystem::path file = directory() / "exported.json";
    ASSERT_EQ(host({"export", file.string()}).exitCode, 0);
    // Uses HostProcess directly, because host() would put the fixture's own store on the command
    // line. other.db does not exist yet, so the import starts from factory settings.
    const HostResult imported =
        HostProcess({"--store", (directory() / "other.db").string(), "import", file.string()}, directory()).wait();
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    const HostResult other =
        HostProcess({"--store", (directory() / "other.db").string(), "export"}, directory()).wait();
    // Compares the raw output, not parsed JSON, so layout and member order must agree as well as
    // the values.
    EXPECT_EQ(other.out, exported());
}

// A document to import and part of the complaint it must cause. The text is a std::string because
// some rows are put together at run time and one holds a NUL, where a C string would end.
struct BadDocument {
    const char* name;
    std::string text;
    const char* message;
};

// nested(3) gives "[[[]]]". The brackets balance, so the text is well-formed JSON and depth is the
// one thing left to refuse.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

void PrintTo(const BadDocument& row, std::ostream* out) { *out << row.name; }

class HostBadDocuments : public HostFixture, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(HostBadDocuments, ImportRefusesTheWholeDocument) {
    const std::filesystem::path file = directory() / "bad.json";
    // Binary mode writes the row's bytes as they are, including the NUL and the ill-formed UTF-8.
    std::ofstream(file, std::ios::binary) << GetParam().text;
    const HostResult refused = host({"import", file.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr(GetParam().message));
    // Holds for the row that has a good flag485 ahead of a bad text446 too: one refused value
    // means that nothing of the document is written.
    EXPECT_FALSE(std::filesystem::exists(store()));
}

// The limits, with their numbers: 1 << 21 is 2097152 bytes, twice the 1048576 a text may have;
// nested(100000) goes far past 16 levels; 1e400 exceeds the largest double, about 1.8e308, and
// counts as a parse error. The NUL is appended as a single character, since a literal converted to
// std::string would stop at it and lose the "junk" behind.
const BadDocument kBadDocuments[] = {
    {"NotJson", "flag485=on", "is not JSON"},
    {"NestedTooDeep", nested(100000), "nests deeper than 16 levels"},
    {"NulAfterADocument", std::string(R"({"format": "cs2-settings", "version": 1, "settings": {}})") + '\0' + "junk",
     "holds a NUL byte: it is not JSON"},
    {"MemberNamedTwice", R"({"format": "cs2-settings", "version": 1, "settings": {"flag485": true, "flag485": false}})",
     "names \"flag485\" more than once in one object"},
    {"TextThatIsNotUtf8", "{\"format\": \"cs2-settings\", \"version\": 1, \"settings\": {\"text446\": \"caf\xe9\"}}",
     "ill-formed UTF-8"},
    {"TextLongerThanAnySetting",
     R"({"format": "cs2-settings", "version": 1, "settings": {"text446": ")" + std::string(1 << 21, 'x') + "\"}}",
     "text446: the text is 2097152 bytes long; a text is at most 1048576"},
    {"NumberBeyondADouble", R"({"format": "cs2-settings", "version": 1, "settings": {"449": 1e400}})", "is not JSON"},
    {"OtherFormat", R"({"format": "other", "version": 1, "settings": {}})", "not a settings document"},
    {"LaterVersion", R"({"format": "cs2-settings", "version": 2, "settings": {}})", "version 2"},
    {"UnknownSetting", R"({"format": "cs2-settings", "version": 1, "settings": {"flag1": true}})",
     "no setting is named \"flag1\""},
    {"RefusedValueAmongGoodOnes",
     R"({"format": "cs2-settings", "version": 1, "settings": {"flag485": true, "text446": 5}})",
     "text446: 5 is not allowed"},
};

INSTANTIATE_TEST_SUITE_P(Documents, HostBadDocuments, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// Parsing into ordered_json keeps the members as the program wrote them, and dump() gives them
// back in that order without blanks. A plain nlohmann::json would sort them by name and hide a
// change of order.
TEST_F(HostCommands, JsonOutputKeepsItsMembersInTheirDocumentedOrder) {
    ASSERT_EQ(host({"set", "449=saturation", "text446=sRGB"}).exitCode, 0);
    const ordered_json shown = ordered_json::parse(host({"show", "--json"}).out);
    ASSERT_EQ(shown["settings"].size(), 20u);
    EXPECT_EQ(shown["settings"][0].dump(),
              R"({"name":"text446","attribute":446,"kind":"text","value":"sRGB","changed":true})");
    // Only the enumeration carries "number"; the text above and the switch below have no such
    // member.
    EXPECT_EQ(shown["settings"][1].dump(),
              R"({"name":"renderingIntent449","attribute":449,"kind":"enumeration","value":"saturation",)"
              R"("number":2,"changed":true})");
    EXPECT_EQ(shown["store"], store().string());
    // The store's path goes into the expected JSON unescaped, which works as long as the scratch
    // directory's path holds no quote, backslash or other character that JSON escapes.
    EXPECT_EQ(ordered_json::parse(host({"get", "monochrome381", "--json"}).out).dump(),
              R"({"name":"monochrome381","attribute":381,"kind":"switch","value":false,"changed":false,)"
              R"("store":")" +
                  store().string() + R"("})");
}

TEST_F(HostCommands, DescribeListsAKindsValuesWithoutAStore) {
    const HostResult described = host({"describe", "renderingintent450"});
    EXPECT_EQ(described.exitCode, 0);
    // The whole output is compared, so the column widths count as well. The factory line must
    // agree with the value of 450 in kFactoryDocument.
    EXPECT_EQ(described.out,
              "renderingIntent450\n  attribute  450\n  kind       enumeration\n"
              "  values     perceptual (0), relative-colorimetric (1), saturation (2), absolute-colorimetric (3)"
              " (also relative = relative-colorimetric, absolute = absolute-colorimetric)\n"
              "  factory    relative-colorimetric (1)\n");
    EXPECT_THAT(host({"describe", "763"}).out, HasSubstr("(also colour = color)"));
    EXPECT_FALSE(std::filesystem::exists(store()));
}

TEST_F(HostCommands, TraceShowsTheRecordsThePlugInBuildsOnStandardError) {
    const HostResult traced = host({"--trace", "set", "449=saturation"});
    EXPECT_EQ(traced.exitCode, 0);
    // Standard output holds the same change line as a set without --trace; the trace goes to
    // standard error alone.
    EXPECT_EQ(traced.out, "renderingIntent449: perceptual (0) -> saturation (2)\n");
    EXPECT_THAT(traced.err, HasSubstr("COLOR TRACE interfaces/Interfaces/PersistAttributeValue.h:"));
    EXPECT_THAT(traced.err, HasSubstr("RemAttributeValue::RemAttributeValue: Constructor ( RemIntentEnum )  4"));
    // Writes a value too, so the absence of trace lines comes from the missing option and not from
    // there being nothing to trace.
    EXPECT_THAT(host({"set", "450=saturation"}).err, Not(HasSubstr("TRACE")));
}

TEST_F(HostCommands, TheStoreIsTheOptionElseTheEnvironmentElseTheDefaultFile) {
    // These calls bypass host(), which would always give --store. The steps share one directory,
    // so each looks for a file name that no earlier step used. The first gives neither option nor
    // environment, which leaves the default name.
    EXPECT_EQ(HostProcess({"set", "485=on"}, directory()).wait().exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(directory() / "cs2-settings.db"));
    EXPECT_EQ(HostProcess({"set", "485=on"}, directory(), "named.db").wait().exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(directory() / "named.db"));
    // Option and environment name different files here. named.db exists from the step before, so
    // given.db is the file that shows which one won.
    EXPECT_EQ(HostProcess({"--store", "given.db", "set", "485=on"}, directory(), "named.db").wait().exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(directory() / "given.db"));
    // A name is a file name, never an SQLite URI: its query does not make the store read-only.
    EXPECT_EQ(HostProcess({"--store", "file:uri.db?mode=ro", "set", "485=on"}, directory()).wait().exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(directory() / "file:uri.db?mode=ro"));
    // SQLite takes this name for a database in memory, which would be gone when the process ends.
    // The program must make a real file of that name instead.
    EXPECT_EQ(HostProcess({"--store", ":memory:", "set", "485=on"}, directory()).wait().exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(directory() / ":memory:"));
    // The expected text is all of standard error. It depends on named.db having been made above,
    // because reading a missing store would add a notice that none exists.
    EXPECT_EQ(HostProcess({"--verbose", "get", "485"}, directory(), "named.db").wait().err,
              "cs2-host: store \"named.db\"\n");
}

TEST_F(HostCommands, AnEmptyStoreNameIsAUsageErrorNotTheEnvironmentsOrTheDefaultFile) {
    // Tried with an empty and with a usable name in the environment. The empty directory then
    // shows that neither named.db nor the default cs2-settings.db was made in place of the store
    // asked for.
    for (const char* variable : {"", "named.db"}) {
        const HostResult refused = HostProcess({"--store", "", "set", "485=on"}, directory(), variable).wait();
        EXPECT_EQ(refused.exitCode, 2) << variable;
        EXPECT_THAT(refused.err, HasSubstr("--store: the value is empty"));
        EXPECT_EQ(filesIn(directory()), std::vector<std::string>{}) << "a store was made";
    }
}

TEST_F(HostCommands, HelpNamesTheExitCodesAndVersionTheProgram) {
    const HostResult help = host({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Looks for each code with the start of its text, so the rest of the wording may change. The
    // refusal tests in this file rely on 2 meaning a usage error.
    EXPECT_THAT(help.out, AllOf(HasSubstr("Exit codes:"), HasSubstr("  0  success"), HasSubstr("  1  any other"),
                                HasSubstr("  2  usage error"), HasSubstr("  3  a stored value")));
    const HostResult version = host({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Checks the name and the blank only, so a new version number does not break the test.
    EXPECT_THAT(version.out, ::testing::StartsWith("cs2-host "));
}

// The program answers a lone --version without the commands' library (and the C++ library and
// platform it links); for anything else it needs them, and says so where they are missing.
TEST_F(HostCommands, AProgramWithoutItsCommandsAnswersALoneVersionAndRefusesTheRest) {
    const std::filesystem::path alone = directory() / "bin" / "cs2-host";
    // copy_file makes no directories, so bin has to exist first.
    std::filesystem::create_directories(alone.parent_path());
    // Copies the executable and nothing from beside it, so the library with the commands is not
    // next to the copy. The copy keeps the permissions and can be run.
    std::filesystem::copy_file(HostProcess::besideTests("cs2-host"), alone);
    const HostResult version = HostProcess(alone.string(), {"--version"}, directory()).wait();
    EXPECT_EQ(version.exitCode, 0);
    // The line comes from two places, the program alone and the commands' library, and this
    // comparison keeps them the same.
    EXPECT_EQ(version.out, host({"--version"}).out) << "the same line as the commands give";
    // --version with another option is no longer a lone --version, so it needs the library just as
    // describe does.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version", "--verbose"}, std::vector<std::string>{"describe", "485"}}) {
        const HostResult refused = HostProcess(alone.string(), arguments, directory()).wait();
        // The command lines themselves are fine, so the code is 1, any other failure, and not the
        // 2 of a usage error.
        EXPECT_EQ(refused.exitCode, 1) << arguments.front();
        EXPECT_THAT(refused.err, HasSubstr("cs2-host: cannot load its commands: ")) << arguments.front();
    }
}

}  // namespace
