// cs2-host's pure logic in the test's own process, a table of cases each: how values are
// read and shown, how settings are named, how plans and import documents are worked out,
// the nearest name, which bytes are UTF-8, and what the parser records. These are the edges
// a run of the program shows only as an exit code, or not at all.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/CommandLine.h"
#include "host/CommandTable.h"
#include "host/Exchange.h"
#include "host/Nearest.h"
#include "host/Plan.h"
#include "host/Settings.h"
#include "host/Utf8.h"
#include "host/Values.h"
#include "support/ScratchDirectory.h"

namespace {

using cs2host::Change;
using cs2host::findSetting;
using cs2host::HostError;
using cs2host::Kind;
using cs2host::Setting;
using cs2host::Value;
using ::testing::HasSubstr;

// The message of the HostError (Usage) that run raises; fails the test for anything else.
template <class Run>
std::string usageErrorOf(Run run) {
    // HostError is caught ahead of the general handler, so its code can be checked. The other
    // outcomes record a failure and give an empty text, so the caller's check on the message fails
    // as well.
    try {
        run();
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), cs2host::Usage) << error.what();
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a HostError: " << error.what();
        return {};
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
}

// "name=plain value ..." for changes, as an export would write them.
std::string shown(const std::vector<Change>& changes) {
    // The space goes before each entry but the first, so no changes give an empty text, which a
    // plan's row can expect.
    std::string text;
    for (const Change& change : changes)
        text += (text.empty() ? "" : " ") + std::string(change.setting->name) + '=' +
                cs2host::plainValue(*change.setting, change.value);
    return text;
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
template <class Row>
std::string nameOf(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// ---- Values as a person writes them

struct Accepted {
    const char* name;
    // Given to findSetting; the rows use the full name.
    const char* setting;
    std::string text;
    // Built as a bool for a switch, an int for an enumeration and a string for a text, so the
    // comparison checks the type as well as the content.
    Value value;
};

// Keeps failure output to the row's name; the test library would otherwise print the struct's
// bytes.
void PrintTo(const Accepted& row, std::ostream* out) { *out << row.name; }

class ValueAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ValueAccepted, StandsForItsValue) {
    EXPECT_EQ(cs2host::parseValue(findSetting(GetParam().setting), GetParam().text), GetParam().value);
}

// Numbers are read as decimal integers, so +2 is 2 and 03 is 3. An empty text is a value in its
// own right, and a text of exactly kLongestText bytes is still allowed.
const Accepted kAccepted[] = {
    {"SwitchWordInAnyCase", "flag485", "ON", Value(true)},
    {"SwitchNo", "flag485", "No", Value(false)},
    {"SwitchZero", "flag485", "0", Value(false)},
    {"NumberWithPlusSign", "renderingIntent449", "+2", Value(2)},
    {"NumberWithLeadingZero", "renderingIntent449", "03", Value(3)},
    {"AliasInAnyCase", "renderingIntent449", "Relative", Value(1)},
    {"NameInCapitals", "renderingIntent449", "ABSOLUTE-COLORIMETRIC", Value(3)},
    {"BritishSpelling", "maximumCoveragePriority763", "Colour", Value(0)},
    {"EmptyText", "text446", "", Value(std::string())},
    {"TwoByteCharacters", "text446", "caf\xC3\xA9", Value(std::string("caf\xC3\xA9"))},
    {"LongestText", "text446", std::string(cs2host::kLongestText, 'x'), Value(std::string(cs2host::kLongestText, 'x'))},
};

INSTANTIATE_TEST_SUITE_P(Values, ValueAccepted, ::testing::ValuesIn(kAccepted), nameOf<Accepted>);

struct Refused {
    const char* name;
    const char* setting;
    std::string text;
    // Only a part is compared, so the rest of the wording, such as a list of allowed values, can
    // change without touching the row.
    const char* message;  // part of the refusal
};

void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

class ValueRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(ValueRefused, IsAUsageErrorSayingWhy) {
    // Looked up outside the lambda: an unknown setting is a usage error too and could otherwise
    // pass for the refusal under test.
    const Setting& setting = findSetting(GetParam().setting);
    EXPECT_THAT(usageErrorOf([&] { cs2host::parseValue(setting, GetParam().text); }), HasSubstr(GetParam().message));
}

// Each row lies just outside a rule. The letter o begins both on and off, so a prefix is not
// enough. 4 is one past the last rendering intent, and the twenty-digit number does not fit 64
// bits, so reading it must fail instead of wrapping round to an allowed value. The alias relative
// belongs to renderingIntent449 and means nothing to setting 548. The long text is 1048576 + 1
// bytes, and the last row ends after the first byte of a two-byte character.
const Refused kRefused[] = {
    {"EmptySwitch", "flag485", "", "flag485: \"\" is not allowed"},
    {"SwitchTwo", "flag485", "2", "flag485: \"2\" is not allowed"},
    {"SwitchPrefix", "flag485", "o", "\"o\" is not allowed"},
    {"NegativeNumber", "renderingIntent449", "-1", "\"-1\" is not allowed"},
    {"NumberPastTheLast", "renderingIntent449", "4", "\"4\" is not allowed"},
    {"NumberOfTenDigits", "renderingIntent449", "9999999999", "\"9999999999\" is not allowed"},
    {"NumberBeyondAnyInteger", "renderingIntent449", "99999999999999999999", "is not allowed"},
    {"NumberWithSpace", "renderingIntent449", " 2", "\" 2\" is not allowed"},
    {"EmptyEnumeration", "renderingIntent449", "", "renderingIntent449: \"\" is not allowed"},
    {"AliasOfAnotherEnumeration", "overruleEmbeddedProfileIntent548", "relative", "\"relative\" is not allowed"},
    {"TextOneByteTooLong", "text446", std::string(cs2host::kLongestText + 1, 'x'),
     "text446: the text is 1048577 bytes long; a text is at most 1048576"},
    {"TextEndingInsideACharacter", "text446", "caf\xC3", "text446: the text is not valid UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Values, ValueRefused, ::testing::ValuesIn(kRefused), nameOf<Refused>);

// Every value a setting can hold: each enumeration value, both switch positions, a few texts.
std::vector<Value> valuesOf(const Setting& setting) {
    switch (setting.kind) {
        case Kind::Text:
            // The third text holds quotes, a tab and a three-byte character, which JSON has to
            // escape or carry unchanged.
            return {Value(std::string()), Value(std::string("sRGB IEC61966-2.1")),
                    Value(std::string("\"quoted\"\t\xE2\x82\xAC"))};
        case Kind::Switch:
            return {Value(false), Value(true)};
        case Kind::Enumeration:
            break;
    }
    // Enumerations take their values from the setting's own name table, so a value added there is
    // covered without a change here.
    std::vector<Value> values;
    for (const auto& entry : setting.names) values.push_back(Value(entry.value));
    return values;
}

TEST(ValueRoundTrip, EveryValueOfEverySettingComesBackFromWhatExportWritesAndFromADocument) {
    std::size_t most = 0;
    for (const Setting& setting : cs2host::settings()) {
        // The longest list of values sets how many documents are needed for each value to appear
        // in at least one.
        most = std::max(most, valuesOf(setting).size());
        for (const Value& value : valuesOf(setting))
            EXPECT_EQ(cs2host::parseValue(setting, cs2host::plainValue(setting, value)), value) << setting.name;
    }
    // Document i holds the i-th value of each setting (its last, for those with fewer).
    for (std::size_t i = 0; i < most; ++i) {
        std::vector<cs2host::Reading> readings;
        for (const Setting& setting : cs2host::settings()) {
            const std::vector<Value> values = valuesOf(setting);
            // A setting with fewer values repeats its last: a switch has two, so from the third
            // document on, min(i, 1) picks true. Each document therefore holds every setting.
            readings.push_back(cs2host::Reading{&setting, values[std::min(i, values.size() - 1)], {}, {}});
        }
        const std::string text = cs2host::dumpJson(cs2host::exportDocument(readings), 2);
        const std::vector<Change> changes = cs2host::importDocument(cs2host::parseDocument(text, "the export"));
        // Must stop the test on a mismatch, because the loop below indexes readings by the
        // position in changes.
        ASSERT_EQ(changes.size(), readings.size()) << text;
        for (std::size_t j = 0; j < changes.size(); ++j) {
            // Compares by position as well, so importing has to keep the order in which the
            // document was written.
            EXPECT_EQ(changes[j].setting, readings[j].setting) << text;
            EXPECT_EQ(changes[j].value, *readings[j].value) << changes[j].setting->name;
        }
    }
}

// ---- Settings by name

TEST(SettingNames, EachSettingIsFoundByItsNameInAnyCaseAndByItsAttributeAloneOfAll) {
    for (const Setting& setting : cs2host::settings()) {
        std::string capitals = setting.name;
        // toupper is defined only for values of unsigned char and EOF, so a plain char, which may
        // be negative, is converted first.
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The addresses are compared: findSetting must return the entry of the settings table
        // itself and not a copy, since plans and readings hold pointers to it.
        EXPECT_EQ(&findSetting(capitals), &setting);
        EXPECT_EQ(&findSetting(std::to_string(setting.attribute)), &setting);
    }
}

struct UnknownName {
    const char* name;
    std::string typed;
    const char* message;
};

void PrintTo(const UnknownName& row, std::ostream* out) { *out << row.name; }

class SettingUnknown : public ::testing::TestWithParam<UnknownName> {};

TEST_P(SettingUnknown, IsAUsageErrorNamingIt) {
    EXPECT_THAT(usageErrorOf([&] { findSetting(GetParam().typed); }), HasSubstr(GetParam().message));
}

// A number counts as an attribute only if the whole text is one and a setting has it. 4490000000
// begins with 449 but does not fit 32 bits, and the space after 449 is not trimmed. The last row
// is too far from any name for a suggestion, so the message points to the list instead.
const UnknownName kUnknownNames[] = {
    {"Empty", "", "no setting is named \"\""},
    {"AttributeOfNoSetting", "448", "no setting is named \"448\""},
    {"AttributeOfTenDigits", "4490000000", "no setting is named \"4490000000\""},
    {"AttributeBeyondAnyInteger", "99999999999999999999", "no setting is named"},
    {"NegativeAttribute", "-449", "no setting is named \"-449\""},
    {"AttributeWithSpace", "449 ", "no setting is named \"449 \""},
    {"FarFromAnyName", "colour", "no setting is named \"colour\" (cs2-host show lists the twenty)"},
};

INSTANTIATE_TEST_SUITE_P(Names, SettingUnknown, ::testing::ValuesIn(kUnknownNames), nameOf<UnknownName>);

// ---- Plans of the commands that change settings

struct Planning {
    const char* name;
    const char* command;
    // Passed on as the parser would leave them: name=value pairs for set, names for reset.
    std::vector<std::string> arguments;
    std::string document;  // import: what its file holds
    // An empty text is not the same as null: it stands for a plan that is accepted and changes
    // nothing.
    const char* changes;   // null: refused
    const char* message;   // part of the refusal
};

void PrintTo(const Planning& row, std::ostream* out) { *out << row.name; }

class Plans : public ::testing::TestWithParam<Planning> {};

// Wraps a settings object in a valid envelope, so a row that uses it can be refused only for what
// the settings hold.
std::string document(const std::string& settings) {
    return R"({"format": "cs2-settings", "version": 1, "settings": )" + settings + "}";
}

TEST_P(Plans, HoldTheChangesAskedForOrRefuseThemAll) {
    // Has to outlive planFor, which reads the file from this directory.
    const cs2test::ScratchDirectory scratch;
    cs2host::Request request;
    request.command = cs2host::findCommand(GetParam().command);
    // A misspelt command in a row stops here instead of reaching planFor as a null pointer.
    ASSERT_NE(request.command, nullptr);
    request.arguments = GetParam().arguments;
    request.file = scratch.file("settings.json");
    // The stream is a temporary, closed at the end of the statement, so the content is on file
    // before planFor opens it. Rows for set and reset write an empty file.
    std::ofstream(request.file, std::ios::binary) << GetParam().document;
    if (GetParam().changes != nullptr)
        EXPECT_EQ(shown(cs2host::planFor(request).changes), GetParam().changes);
    else
        EXPECT_THAT(usageErrorOf([&] { cs2host::planFor(request); }), HasSubstr(GetParam().message));
}

// set splits at the first equals sign, so text446=a=b stores a=b. Changes keep the order given, in
// a document too, where 486 comes before 449. Repeats are judged by the setting and not by the
// spelling: flag485 and 485 are different JSON members but the same setting. The type must fit as
// well: 1 is no switch value in a document although the word form allows it, and 2.0 is refused
// although it equals 2. One bad entry refuses the whole plan.
const Planning kPlannings[] = {
    {"SetInTheOrderGiven",
     "set",
     {"text446=a=b", "449=3", "flag485=yes"},
     {},
     "text446=a=b renderingIntent449=absolute-colorimetric flag485=on",
     nullptr},
    {"ResetOfOneSettingNamedTwice", "reset", {"flag485", "485"}, {}, nullptr, "flag485 is named more than once"},
    {"ImportOfNothing", "import", {}, document("{}"), "", nullptr},
    {"ImportOfWordsAndNumbers",
     "import",
     {},
     document(R"({"flag485": "yes", "486": 3, "449": "2"})"),
     "flag485=on imageMoireReduction486=stronger renderingIntent449=saturation",
     nullptr},
    {"ImportNamingOneSettingByNameAndByAttribute",
     "import",
     {},
     document(R"({"flag485": true, "485": false})"),
     nullptr,
     "flag485 is named more than once"},
    {"ImportOfANumberForASwitch", "import", {}, document(R"({"flag485": 1})"), nullptr, "flag485: 1 is not allowed"},
    {"ImportOfASwitchForAnEnumeration",
     "import",
     {},
     document(R"({"449": true})"),
     nullptr,
     "renderingIntent449: true is not allowed"},
    {"ImportOfARealForAnEnumeration",
     "import",
     {},
     document(R"({"449": 2.0})"),
     nullptr,
     "renderingIntent449: 2.0 is not allowed"},
    {"ImportOfANumberBeyond32Bits",
     "import",
     {},
     document(R"({"449": 12345678901})"),
     nullptr,
     "renderingIntent449: \"12345678901\" is not allowed"},
    {"ImportOfNull", "import", {}, document(R"({"text446": null})"), nullptr, "text446: null is not allowed"},
    {"ImportOfAnObject", "import", {}, document(R"({"text446": {}})"), nullptr, "text446: {} is not allowed"},
    {"ImportWithoutVersion",
     "import",
     {},
     R"({"format": "cs2-settings", "settings": {}})",
     nullptr,
     "settings document version missing; this program reads version 1"},
    {"ImportOfVersionAsText",
     "import",
     {},
     R"({"format": "cs2-settings", "version": "1", "settings": {}})",
     nullptr,
     "settings document version \"1\""},
    {"ImportOfSettingsAsAList",
     "import",
     {},
     R"({"format": "cs2-settings", "version": 1, "settings": []})",
     nullptr,
     "not a settings document: it needs \"format\": \"cs2-settings\" and an object \"settings\""},
    {"ImportOfAList", "import", {}, "[]", nullptr, "not a settings document"},
};

INSTANTIATE_TEST_SUITE_P(Commands, Plans, ::testing::ValuesIn(kPlannings), nameOf<Planning>);

// ---- Documents as JSON

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The text goes to parseDocument as it stands, without the settings envelope, because these rows
// test the JSON rules alone.
struct Parsing {
    const char* name;
    std::string text;
    const char* refusal;  // null: parsed
};

void PrintTo(const Parsing& row, std::ostream* out) { *out << row.name; }

class DocumentParsing : public ::testing::TestWithParam<Parsing> {};

// The second argument is the name the messages give the document; it is passed with its quotes,
// which then appear in the refusal.
TEST_P(DocumentParsing, TakesJsonWithinItsLimitsOnly) {
    if (GetParam().refusal == nullptr)
        EXPECT_NO_THROW(cs2host::parseDocument(GetParam().text, "\"doc\""));
    else
        EXPECT_THAT(usageErrorOf([&] { cs2host::parseDocument(GetParam().text, "\"doc\""); }),
                    HasSubstr(GetParam().refusal));
}

// 16 nested lists pass and 17 are refused. Member names are tracked for each object separately, so
// siblings may share x. In the row with x around a nested object, the names seen so far must
// survive entering and leaving that object, or the second x would go unnoticed.
const Parsing kParsings[] = {
    {"DeepestAllowed", nested(cs2host::kDeepestDocument), nullptr},
    {"OneLevelTooDeep", nested(cs2host::kDeepestDocument + 1), "\"doc\" nests deeper than 16 levels"},
    {"SameMemberInSiblingObjects", R"({"a": {"x": 1}, "b": {"x": 2}})", nullptr},
    {"SameMemberInObjectsOfAList", R"([{"x": 1}, {"x": 1}])", nullptr},
    {"MemberTwiceInANestedObject", R"({"a": {"x": 1, "x": 2}})", "\"doc\" names \"x\" more than once in one object"},
    {"MemberTwiceAroundANestedObject", R"({"x": 1, "a": {"y": 2}, "x": 3})", "names \"x\" more than once"},
    {"Empty", "", "\"doc\" is not JSON"},
    {"TrailingText", "{} {}", "\"doc\" is not JSON"},
};

INSTANTIATE_TEST_SUITE_P(Documents, DocumentParsing, ::testing::ValuesIn(kParsings), nameOf<Parsing>);

struct Replaceable {
    const char* name;
    std::string text;
    bool settingsDocument;
};

void PrintTo(const Replaceable& row, std::ostream* out) { *out << row.name; }

class SettingsDocuments : public ::testing::TestWithParam<Replaceable> {};

// The answer is a plain yes or no: text that is not JSON, or that repeats a member, gives false
// and must not throw.
TEST_P(SettingsDocuments, AreThoseOfAnyVersionWithTheFormatAndSettings) {
    EXPECT_EQ(cs2host::isSettingsDocument(GetParam().text), GetParam().settingsDocument);
}

// The version is left out of the decision: version 7 and a missing version both count here,
// although import refuses a document without one.
const Replaceable kReplaceables[] = {
    {"ThisVersion", document("{}"), true},
    {"LaterVersion", R"({"format": "cs2-settings", "version": 7, "settings": {"new": 1}})", true},
    {"NoVersion", R"({"format": "cs2-settings", "settings": {}})", true},
    {"OtherFormat", R"({"format": "cs2-colours", "version": 1, "settings": {}})", false},
    {"SettingsAsAList", R"({"format": "cs2-settings", "version": 1, "settings": []})", false},
    {"AList", "[]", false},
    {"NotJson", "format: cs2-settings", false},
    {"MemberTwice", R"({"format": "cs2-settings", "format": "cs2-settings", "settings": {}})", false},
};

INSTANTIATE_TEST_SUITE_P(Documents, SettingsDocuments, ::testing::ValuesIn(kReplaceables), nameOf<Replaceable>);

// ---- The nearest name

struct Typo {
    const char* name;
    const char* typed;
    std::vector<std::string_view> names;
    // Compared as text, so no suggestion must come back as an empty name.
    const char* nearest;  // empty: none is close enough
};

void PrintTo(const Typo& row, std::ostream* out) { *out << row.name; }

class NearestNames : public ::testing::TestWithParam<Typo> {};

TEST_P(NearestNames, AreFewEditsAwayIgnoringCase) {
    EXPECT_EQ(cs2host::nearestName(GetParam().typed, GetParam().names), GetParam().nearest);
}

// Defined above kTypos, whose rows copy it while the program starts; below it, they would copy a
// vector not yet filled. The order counts too, since it settles ties.
const std::vector<std::string_view> kCommandNames{"show",  "get",    "set",    "describe",
                                                  "reset", "export", "import", "lifecycle"};

// st is one edit from set but two from get, so set wins. abx is one edit from both abc and abd,
// and the earlier one is taken. The limit grows with length: of nine letters three may differ, as
// in abcdefghi, while abcdeghij differs from the typed word in four and is not offered.
const Typo kTypos[] = {
    {"SwappedLetters", "shwo", kCommandNames, "show"},
    {"OtherCase", "EXPORT", kCommandNames, "export"},
    {"FewestEditsWin", "st", kCommandNames, "set"},
    {"TieGoesToTheFirst", "abx", {"abc", "abd"}, "abc"},
    {"NothingClose", "xyz", kCommandNames, ""},
    {"ThirdOfTheNameChanged", "abcdefxyz", {"abcdefghi"}, "abcdefghi"},
    {"MoreThanAThirdChanged", "abcdefxyz", {"abcdeghij"}, ""},
    {"NoNames", "show", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Names, NearestNames, ::testing::ValuesIn(kTypos), nameOf<Typo>);

// ---- UTF-8

struct Bytes {
    const char* name;
    // A std::string and not a C string, so the row with a zero byte can give its length of 3 and
    // keep what follows the zero.
    std::string bytes;
    bool utf8;
};

void PrintTo(const Bytes& row, std::ostream* out) { *out << row.name; }

class Utf8 : public ::testing::TestWithParam<Bytes> {};

TEST_P(Utf8, IsWellFormedOnlyWithinUnicodesTable) { EXPECT_EQ(cs2host::isUtf8(GetParam().bytes), GetParam().utf8); }

// The rows sit on both sides of each limit. E0 A0 80 is U+0800, the first that needs three bytes,
// while E0 9F BF would be U+07FF, which fits in two and is therefore overlong. ED 9F BF is U+D7FF,
// and the next, ED A0 80, is the first surrogate. F4 8F BF BF is U+10FFFF, and F4 90 80 80 would
// be one more. A check of lead and continuation bits alone would accept these wrong forms.
const Bytes kBytes[] = {
    {"Empty", "", true},
    {"Ascii", "sRGB", true},
    {"Nul", std::string("a\0b", 3), true},
    {"TwoBytes", "\xC3\xA9", true},
    {"OverlongTwoBytes", "\xC0\xAF", false},
    {"OverlongTwoBytesHighest", "\xC1\xBF", false},
    {"LowestThreeBytes", "\xE0\xA0\x80", true},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", false},
    {"LastBeforeTheSurrogates", "\xED\x9F\xBF", true},
    {"Surrogate", "\xED\xA0\x80", false},
    {"HighestOfTheBasicPlane", "\xEF\xBF\xBF", true},
    {"FourBytes", "\xF0\x9F\x98\x80", true},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", false},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
    {"BeyondTheHighest", "\xF4\x90\x80\x80", false},
    {"LeadBeyondAll", "\xF5\x80\x80\x80", false},
    {"LoneContinuation", "\x80", false},
    {"ByteFF", "\xFF", false},
    {"CutShortAtTheEnd", "a\xE2\x82", false},
    {"ContinuationReplacedByAscii", "\xE2\x28\xA1", false},
};

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8, ::testing::ValuesIn(kBytes), nameOf<Bytes>);

// ---- What the parser records

struct Parsed {
    const char* name;
    std::vector<std::string> arguments;
    const char* command;
    // The parser leaves defaults to later code, so an empty text here means that the user gave no
    // store.
    const char* store;   // as recorded: empty when not given
    const char* plugin;  // as recorded: empty when not given
};

void PrintTo(const Parsed& row, std::ostream* out) { *out << row.name; }

class CommandLines : public ::testing::TestWithParam<Parsed> {};

TEST_P(CommandLines, RecordOnlyWhatWasGiven) {
    std::vector<std::string> arguments = GetParam().arguments;
    // Puts the program's name in place 0, as main receives it. This comes before the pointers are
    // taken, because inserting moves the strings.
    arguments.insert(arguments.begin(), "cs2-host");
    std::vector<char*> pointers;
    // The pointers refer to the strings' own storage, so arguments must not change until parsing
    // is done. No null pointer follows the last one, so the parser has to keep to the count.
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    const auto parsed = cs2host::parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    // The parser can return something other than a request; get_if then gives null and the
    // assertion below ends the test before the pointer is used.
    const auto* request = std::get_if<cs2host::Request>(&parsed);
    ASSERT_NE(request, nullptr);
    // Both sides are pointers into the command table, so this checks for the same entry and not
    // merely the same name.
    EXPECT_EQ(request->command, cs2host::findCommand(GetParam().command));
    EXPECT_EQ(request->store, GetParam().store);
    EXPECT_EQ(request->plugin, GetParam().plugin);
}

// Options count on either side of the command, and one that takes a value must use up the word
// after it: otherwise s.db in the second row would be taken for the command.
const Parsed kParsed[] = {
    {"NeitherStoreNorPlugIn", {"show"}, "show", "", ""},
    {"Both", {"--store", "s.db", "--plugin", "p.so", "get", "449"}, "get", "s.db", "p.so"},
    {"AfterTheCommand", {"lifecycle", "--cycles", "2", "--store", "s.db"}, "lifecycle", "s.db", ""},
};

INSTANTIATE_TEST_SUITE_P(Options, CommandLines, ::testing::ValuesIn(kParsed), nameOf<Parsed>);

}  // namespace
