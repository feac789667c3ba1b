// cs2-host in scripts and pipelines: get --value prints a value alone, in the form export
// writes and set takes back; import reads a document from standard input; import --json says
// for each setting what it held and holds, so that one document can be applied to a store
// again and again.
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "HostFixture.h"

namespace {

using cs2hosttest::contentsOf;
using cs2hosttest::HostFixture;
using cs2hosttest::HostOptions;
using cs2hosttest::HostResult;
using nlohmann::ordered_json;
using ::testing::HasSubstr;

class HostScripting : public HostFixture {
protected:
    // A file in directory() holding text.
    std::string file(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = directory() / name;
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before a host is started on it; binary mode keeps the bytes as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // cs2-host arguments... with standard input from a file holding text.
    HostResult withInput(const std::string& text, const std::vector<std::string>& arguments) const {
        HostOptions options;
        // The input file lies in directory() under a fixed name, so a test that compares
        // contentsOf(directory()) around this call has to write the same file before its first
        // snapshot.
        options.standardInput = file("input.json", text);
        return host(arguments, options);
    }
};

std::string settingsDocument(const ordered_json& settings) {
    // ordered_json keeps the settings in the order the caller lists them, which the rows with a
    // good value ahead of a refused one and the entry order of import --json depend on.
    return ordered_json{{"format", "cs2-settings"}, {"version", 1}, {"settings", settings}}.dump();
}

struct PlainValue {
    const char* name;
    // Passed to set as it stands; it may name the setting in another way than the get that
    // follows, as 449 does for renderingIntent449.
    const char* assignment;
    const char* setting;  // as get names it
    // The whole of stdout, newline included, so an empty text is still expected to print "\n".
    const char* printed;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const PlainValue& row, std::ostream* out) { *out << row.name; }

class HostPlainValues : public HostScripting, public ::testing::WithParamInterface<PlainValue> {};

TEST_P(HostPlainValues, GetValuePrintsTheValueAloneOnALine) {
    ASSERT_EQ(host({"set", GetParam().assignment}).exitCode, 0);
    const HostResult got = host({"get", GetParam().setting, "--value"});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(got.out, GetParam().printed);
    EXPECT_EQ(got.err, "");
}

const PlainValue kPlainValues[] = {
    {"EnumerationByName", "449=absolute", "renderingIntent449", "absolute-colorimetric\n"},
    {"EnumerationByAttributeId", "763=colour", "763", "color\n"},
    {"SwitchOn", "flag485=yes", "FLAG485", "on\n"},
    {"SwitchOff", "monochrome381=0", "monochrome381", "off\n"},
    {"TextAsItIs", R"(text446=sRGB "IEC" 61966-2.1 \ a=b)", "text446", "sRGB \"IEC\" 61966-2.1 \\ a=b\n"},
    {"EmptyText", "text745=", "text745", "\n"},
};

// The row's name becomes part of the test's name, so it has to be unique within the table and made
// of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Settings, HostPlainValues, ::testing::ValuesIn(kPlainValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostScripting, EveryValueGetPrintsIsTheOneExportWritesAndSetTakesBackUnchanged) {
    // The values are picked to be hard to carry over: a text holding both a space and an equals
    // sign, a UTF-8 text, and enumerations set by number but exported by name.
    ASSERT_EQ(host({"set", "449=saturation", "450=absolute", "381=on", "486=stronger", "548=rendering-intent",
                    "763=resolution", "597=disable-text", "text446=a b=c", "text533=\xc3\xa4\xc3\xb6"})
                  .exitCode,
              0);
    const ordered_json values = ordered_json::parse(exported())["settings"];
    // Without a fixed count, an export with few or no settings would let the loop below pass
    // having checked little or nothing.
    ASSERT_EQ(values.size(), 20u);
    std::vector<std::string> assignments{"set"};
    for (const auto& [name, value] : values.items()) {
        const HostResult got = host({"get", name, "--value"});
        ASSERT_EQ(got.exitCode, 0) << got.err;
        // The export holds switches as JSON booleans while get prints on or off; every other value
        // must be a JSON string, or get<std::string>() throws.
        const std::string plain = value.is_boolean() ? (value.get<bool>() ? "on" : "off") : value.get<std::string>();
        EXPECT_EQ(got.out, plain + '\n') << name;
        // Built from what get printed, not from the export, with the final newline cut off: "a
        // b=c\n" for text446 becomes "text446=a b=c", which set must split at its first equals
        // sign.
        assignments.push_back(name + '=' + got.out.substr(0, got.out.size() - 1));
    }
    // All assignments go into one command; set reports the values it changes on stdout, so empty
    // output means that each one was already in place.
    const HostResult set = host(assignments);
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "") << "set changed what get printed";
}

struct StandardInput {
    const char* name;
    std::string document;
    std::vector<std::string> options;  // after import -
    int exitCode;
    // Sought in stdout followed directly by stderr, so a row's text may run across the end of one
    // into the start of the other.
    const char* printed;  // part of what stdout or stderr says
};

void PrintTo(const StandardInput& row, std::ostream* out) { *out << row.name; }

class HostImportsFromStandardInput : public HostScripting, public ::testing::WithParamInterface<StandardInput> {};

TEST_P(HostImportsFromStandardInput, LeaveTheStoreByteForByteWhenTheyWriteNothing) {
    // With flag485 already on, the dry run's true for it is no change and must add no line to the
    // expected text, while the refused document's false would show in the store if it were
    // written.
    ASSERT_EQ(host({"set", "flag485=on", "text446=kept"}).exitCode, 0);
    // withInput writes this same file again with the same text; putting it there first keeps it
    // from counting as a difference from the snapshot.
    file("input.json", GetParam().document);
    const auto before = contentsOf(directory());
    std::vector<std::string> arguments{"import", "-"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const HostResult imported = withInput(GetParam().document, arguments);
    EXPECT_EQ(imported.exitCode, GetParam().exitCode) << imported.err;
    EXPECT_THAT(imported.out + imported.err, HasSubstr(GetParam().printed));
    EXPECT_EQ(contentsOf(directory()), before) << "the store, its log or the log's index changed";
}

// The last row puts a valid change ahead of the refused value, so it fails if import writes
// settings one by one as it reads them.
const StandardInput kStandardInputs[] = {
    {"DryRun",
     settingsDocument({{"renderingIntent449", "saturation"}, {"flag485", true}}),
     {"--dry-run"},
     0,
     "renderingIntent449: perceptual (0) -> saturation (2)\ncs2-host: dry run: nothing was written\n"},
    {"Empty", "", {}, 2, "\"-\" is not JSON"},
    {"NotJson", "flag485=on", {}, 2, "\"-\" is not JSON"},
    {"NotASettingsDocument", R"({"settings": {"flag485": false}})", {"--json"}, 2, "not a settings document"},
    {"RefusedValueAfterAGoodOne",
     settingsDocument({{"flag485", false}, {"renderingIntent449", "vivid"}}),
     {},
     2,
     "renderingIntent449: \"vivid\" is not allowed"},
};

INSTANTIATE_TEST_SUITE_P(Documents, HostImportsFromStandardInput, ::testing::ValuesIn(kStandardInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostScripting, ImportJsonSaysWhatChangedAndTheSameDocumentAgainChangesNothing) {
    ASSERT_EQ(host({"set", "449=saturation", "text446=x"}).exitCode, 0);
    // The four entries differ in kind: an enumeration by name, a switch given as "on" but reported
    // as true, a text that already holds its value, and an attribute id with a number, reported as
    // imageMoireReduction486 and "strong".
    const std::string document =
        file("fleet.json",
             settingsDocument({{"renderingIntent449", "perceptual"}, {"flag485", "on"}, {"text446", "x"}, {"486", 2}}));
    const HostResult first = host({"import", document, "--json"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // Parsing both sides makes whitespace irrelevant, but ordered_json compares members in
    // sequence, so the order of keys counts too. The store's path goes through dump() to be quoted
    // and escaped as JSON.
    EXPECT_EQ(ordered_json::parse(first.out), ordered_json::parse(R"({
      "store": )" + ordered_json(store().string()).dump() + R"(, "dryRun": false, "changed": true,
      "settings": [
        {"name": "renderingIntent449", "changed": true, "before": "saturation", "after": "perceptual"},
        {"name": "flag485", "changed": true, "before": false, "after": true},
        {"name": "text446", "changed": false, "before": "x", "after": "x"},
        {"name": "imageMoireReduction486", "changed": true, "before": "off", "after": "strong"}]})"));

    // Taken after the first import, so the comparison at the end shows whether the second one
    // altered any exported setting.
    const std::string settings = exported();
    const HostResult again = host({"import", document, "--json"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const ordered_json second = ordered_json::parse(again.out);
    EXPECT_EQ(second["changed"], false);
    // The loop would pass on an empty list; unchanged settings must still be reported, one entry
    // for each in the document.
    ASSERT_EQ(second["settings"].size(), 4u);
    for (const ordered_json& entry : second["settings"]) {
        EXPECT_EQ(entry["changed"], false) << entry["name"];
        EXPECT_EQ(entry["before"], entry["after"]) << entry["name"];
    }
    EXPECT_EQ(exported(), settings);
}

TEST_F(HostScripting, ImportJsonWithDryRunForetellsTheImportAndWritesNothing) {
    makeStore();
    const std::string document =
        settingsDocument({{"forceBlackOverprint597", "text"}, {"monochrome381", false}, {"text743", "é"}});
    // Written ahead of the snapshot for the same reason as in the test of imports that write
    // nothing.
    file("input.json", document);
    const auto before = contentsOf(directory());
    const HostResult dryRun = withInput(document, {"import", "-", "--dry-run", "--json"});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    // The notice goes to stderr, which leaves stdout a single JSON document that can be parsed
    // below.
    EXPECT_THAT(dryRun.err, HasSubstr("dry run: nothing was written"));
    EXPECT_EQ(contentsOf(directory()), before);

    // Runs on the store the dry run left untouched, so both reports start from the same values
    // before.
    const HostResult imported = withInput(document, {"import", "-", "--json"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    const ordered_json foretold = ordered_json::parse(dryRun.out);
    const ordered_json done = ordered_json::parse(imported.out);
    EXPECT_EQ(foretold["dryRun"], true);
    EXPECT_EQ(done["dryRun"], false);
    EXPECT_EQ(foretold["changed"], true);
    // Compares names, changed marks and values before and after in one go; the two reports should
    // differ in dryRun alone.
    EXPECT_EQ(foretold["settings"], done["settings"]);
    EXPECT_EQ(ordered_json::parse(exported())["settings"]["text743"], "é");
}

}  // namespace
