// cs2-host as a careless or hostile user meets it: exports aimed at stores and other
// files, output to a full disk, damaged attributes, readers without write permission,
// endless input, and reads while another program writes.
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "HostFixture.h"

namespace {

using cs2hosttest::bytesOf;
using cs2hosttest::contentsOf;
using cs2hosttest::filesIn;
using cs2hosttest::HostFixture;
using cs2hosttest::HostOptions;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::kStoreFiles;
using cs2hosttest::runSql;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Each parameterised suite below derives from this class as well, so a row's test can use the same
// store helpers as the plain tests. The helper uses ASSERT macros, which leave only the helper
// itself; a caller must wrap it in ASSERT_NO_FATAL_FAILURE or it would go on with a half-made
// store.
class HostSafety : public HostFixture {
protected:
    // Setting 446 committed as "committed", then a writer killed before its commit left the
    // store and its rollback journal as they were: each opening reads a private copy.
    void leaveAWriteCutShort() const {
        // This value is what later reads must give. Seeing 'cut short' instead would mean that
        // pages of the unfinished transaction were taken for committed ones.
        ASSERT_EQ(host({"set", "text446=committed"}).exitCode, 0);
        // Kept with a rollback journal, as an earlier version of the store kept it, or as a new
        // store is while it is made.
        runSql(store(), "PRAGMA journal_mode = DELETE");
        // With no log or index left beside it, the single file is the whole store, so copying that
        // one file below loses nothing.
        ASSERT_EQ(filesIn(directory()), std::vector<std::string>{"settings.db"});
        // A writer killed before its commit: the file and journal as it left them.
        const fs::path original = directory() / "original.db";
        // The unfinished transaction runs on a copy under another name, because its connection has
        // to be closed in the end, and closing rolls back. That rollback must not reach the store.
        fs::copy_file(store(), original);
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(original.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // A cache of one page cannot hold 300 rows of 3000 random bytes (about 900,000 bytes), so
        // SQLite writes changed pages into the file before any commit, after saving the old pages
        // in the journal. Without this spill the file would still be unchanged and the journal
        // would have nothing to undo. There is no COMMIT on purpose.
        ASSERT_EQ(sqlite3_exec(
                      database,
                      "PRAGMA cache_size = 1; BEGIN; UPDATE attributes SET text = 'cut short' WHERE id = 446; "
                      "CREATE TABLE spill (x); INSERT INTO spill SELECT randomblob(3000) FROM "
                      "(WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) SELECT i FROM r)",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Both copies are taken while the transaction is still open. The journal must carry the
        // store's name plus "-journal", since that is where SQLite looks for one to roll back.
        fs::copy_file(original, store(), fs::copy_options::overwrite_existing);
        fs::copy_file(original.string() + "-journal", store().string() + "-journal");
        // Closing rolls the transaction back in original.db and deletes its journal, so it has to
        // come after both copies.
        sqlite3_close(database);
        fs::remove(original);
    }
};

// Where an export is aimed, and whether it may replace what is there.
struct ExportTarget {
    // Also the test's name suffix, so it must be unique and made of letters, digits or
    // underscores. For a row whose export succeeds, the word "Link" in it tells the test that the
    // target is a symbolic link.
    const char* name;
    // Makes the target in directory and gives its path; the store is made already.
    fs::path (*make)(const HostFixture& fixture);
    // Adds --force to the command. A row with both this and a refusal shows a rule that --force
    // does not lift.
    bool withForce;
    // Otherwise a part of the message expected on standard error, together with exit code 2.
    const char* refusal;  // null: the export replaces the target
};

// GoogleTest finds this overload by the argument's type and prints the row's name in a failure,
// where it would otherwise print the bytes of the struct.
void PrintTo(const ExportTarget& row, std::ostream* out) { *out << row.name; }

fs::path theStore(const HostFixture& fixture) { return fixture.store(); }

fs::path linkToTheStore(const HostFixture& fixture) {
    fs::create_symlink(fixture.store(), fixture.directory() / "link.json");
    return fixture.directory() / "link.json";
}

// A hard link is a second name of the same file, with no link to follow, so comparing paths cannot
// show that it is the store.
fs::path hardLinkToTheStore(const HostFixture& fixture) {
    fs::create_hard_link(fixture.store(), fixture.directory() / "hard.json");
    return fixture.directory() / "hard.json";
}

fs::path anotherStore(const HostFixture& fixture) {
    const fs::path other = fixture.directory() / "other.db";
    // Resetting under a name that does not exist yet makes a complete store there. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(HostProcess({"--store", other.string(), "reset", "--all"}, fixture.directory()).wait().exitCode, 0);
    return other;
}

fs::path someonesNotes(const HostFixture& fixture) {
    std::ofstream(fixture.directory() / "notes.txt") << "not a settings document\n";
    return fixture.directory() / "notes.txt";
}

fs::path anEarlierExport(const HostFixture& fixture) {
    // A settings document as the host itself writes it, which an export may replace without
    // --force, unlike the notes above.
    std::ofstream(fixture.directory() / "earlier.json") << fixture.exported();
    return fixture.directory() / "earlier.json";
}

fs::path linkToAnEarlierExport(const HostFixture& fixture) {
    // The call in the argument writes earlier.json first, so the link leads to a file that is
    // there.
    fs::create_symlink(anEarlierExport(fixture), fixture.directory() / "current.json");
    return fixture.directory() / "current.json";
}

fs::path linkToAFileNotThereYet(const HostFixture& fixture) {
    // The directory is made so that only the file at the end of the link is missing. The link's
    // relative text is resolved from the directory the link lies in.
    fs::create_directory(fixture.directory() / "exports");
    fs::create_symlink("exports/latest.json", fixture.directory() / "latest.json");
    return fixture.directory() / "latest.json";
}

fs::path linkRoundInACircle(const HostFixture& fixture) {
    // The link names itself, so following it ends in an error and not in a missing file.
    fs::create_symlink("circle.json", fixture.directory() / "circle.json");
    return fixture.directory() / "circle.json";
}

// Only a name: nothing is created under it, so the list of files taken before the export lacks it
// and would show it if the export wrote there.
fs::path theStoresJournalName(const HostFixture& fixture) { return fixture.store().string() + "-journal"; }

// Beside another store, a file under the name its journal or its log takes.
template <const char* kCompanion>
fs::path anotherStoresCompanion(const HostFixture& fixture) {
    // The ending is added to the whole file name, giving other.db-journal or other.db-wal, which
    // is how SQLite names these files.
    const fs::path companion = anotherStore(fixture).string() + kCompanion;
    std::ofstream(companion) << "the other store's own\n";
    return companion;
}
// Named arrays, because a template argument of pointer type may not point to a string literal; it
// needs an object with static storage such as these.
constexpr char kJournal[] = "-journal";
constexpr char kLog[] = "-wal";

// An earlier export, and beside it a file of someone else's under a name a temporary file
// of the export's might take.
fs::path anEarlierExportBesideAFileOfItsName(const HostFixture& fixture) {
    // The test compares lists of file names before and after, so an export that used this name for
    // its own temporary file and then renamed or removed it would be found out.
    std::ofstream(fixture.directory() / ".earlier.json.new") << "someone else's\n";
    return anEarlierExport(fixture);
}

fs::path aDirectory(const HostFixture& fixture) {
    fs::create_directory(fixture.directory() / "folder");
    return fixture.directory() / "folder";
}

// One text for three rows: the refusal must be the same whether the store is named directly,
// through a symbolic link or by a hard link.
constexpr const char* kNeverAStore = "export never replaces a store";

// Among the refused rows only AnotherFile lacks --force, and the row after it shows the same file
// replaced once the option is given. The other refusals hold in spite of --force.
const ExportTarget kExportTargets[] = {
    {"TheStoreItself", &theStore, true, kNeverAStore},
    {"SymbolicLinkToTheStore", &linkToTheStore, true, kNeverAStore},
    {"HardLinkToTheStore", &hardLinkToTheStore, true, kNeverAStore},
    {"AnotherStore", &anotherStore, true, "is a settings store; export never replaces a store"},
    {"AnotherFile", &someonesNotes, false, "exists and is not a settings document; export --force replaces it"},
    {"AnotherFileWithForce", &someonesNotes, true, nullptr},
    {"AnEarlierExport", &anEarlierExport, false, nullptr},
    {"LinkToAnEarlierExport", &linkToAnEarlierExport, false, nullptr},
    {"LinkToAFileNotThereYet", &linkToAFileNotThereYet, false, nullptr},
    {"LinkRoundInACircle", &linkRoundInACircle, true, "is a symbolic link that leads round in a circle"},
    {"ADirectory", &aDirectory, true, "is not a regular file"},
    {"TheStoresJournalName", &theStoresJournalName, true, "is a name the store's own files take"},
    {"AnotherStoresJournal", &anotherStoresCompanion<kJournal>, true, "is a name the files of the settings store"},
    {"AnotherStoresLog", &anotherStoresCompanion<kLog>, true, "is a name the files of the settings store"},
    {"AnEarlierExportBesideAFileOfItsName", &anEarlierExportBesideAFileOfItsName, false, nullptr},
};

class HostExportTargets : public HostSafety, public ::testing::WithParamInterface<ExportTarget> {};

TEST_P(HostExportTargets, ReplaceOnlyWhatMayBeReplacedAndLeaveNothingBeside) {
    // This first write makes the store, which has to exist before a row's function can link to it
    // or export from it.
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    const fs::path target = GetParam().make(*this);
    std::error_code unreadable;  // a link round in a circle leads to no file at all
    // The bytes and names are recorded after the target is made, since making it may itself add
    // files such as other.db, and before the export runs.
    const std::string storeBefore = bytesOf(store());
    const std::string targetBefore = fs::is_regular_file(target, unreadable) ? bytesOf(target) : "";
    const std::vector<std::string> files = filesIn(directory());
    std::vector<std::string> arguments{"export", target.string()};
    if (GetParam().withForce) arguments.push_back("--force");
    const HostResult result = host(arguments);
    EXPECT_EQ(bytesOf(store()), storeBefore);
    EXPECT_EQ(filesIn(directory()), files) << "a file was left or removed";
    if (GetParam().refusal != nullptr) {
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr(GetParam().refusal));
        // For a symbolic link this looks at the file it leads to, so the contents behind the link
        // are compared too. A directory, a circular link or a name with no file has no contents to
        // compare.
        if (fs::is_regular_file(target, unreadable)) {
            EXPECT_EQ(bytesOf(target), targetBefore);
        }
        return;
    }
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(bytesOf(target), exported());
    // Only rows that succeed get this far, so HardLinkToTheStore and LinkRoundInACircle, which
    // also have "Link" in their names, do not count here. LinkToAnEarlierExport must still be a
    // link, while AnEarlierExport must be a plain file.
    EXPECT_EQ(fs::is_symlink(target), std::string(GetParam().name).find("Link") != std::string::npos)
        << "a link is followed, not replaced";
}

INSTANTIATE_TEST_SUITE_P(Targets, HostExportTargets, ::testing::ValuesIn(kExportTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Commands whose output goes to a full disk.
struct FullDisk {
    const char* name;
    std::vector<std::string> arguments;
    // 1 where the output is what the command was run for and is lost; 0 where the command changed
    // the store and only its confirmation is lost.
    int exitCode;
    const char* message;
};

void PrintTo(const FullDisk& row, std::ostream* out) { *out << row.name; }

class HostFullDisk : public HostSafety, public ::testing::WithParamInterface<FullDisk> {};

constexpr const char* kCannotWrite = "cannot write to standard output (No space left on device)";
constexpr const char* kChangeMade = "the change was made, but its confirmation could not be written";

TEST_P(HostFullDisk, DataThatCannotBeWrittenFailsAChangeThatLandedDoesNot) {
    // Starts from a value other than the defaults and other than saturation, so that the rows for
    // set and reset have a real change to confirm.
    ASSERT_EQ(host({"set", "449=absolute"}).exitCode, 0);
    // The braces fill HostOptions by position: store variable, standard output, standard input,
    // asNobody, temporary directory. A member added among these five would shift the values here
    // and in the other tests that write them so.
    const HostResult result = host(GetParam().arguments, HostOptions{{}, "/dev/full", {}, false, {}});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
}

// The first seven rows only print, so a failed write fails them. A script that took exit code 1
// from set or reset for "nothing changed" would be misled, hence 0 and a message for those two.
const FullDisk kFullDisks[] = {
    {"Show", {"show"}, 1, kCannotWrite},           {"ShowJson", {"show", "--json"}, 1, kCannotWrite},
    {"Get", {"get", "449"}, 1, kCannotWrite},      {"Describe", {"describe", "449"}, 1, kCannotWrite},
    {"Export", {"export"}, 1, kCannotWrite},       {"Lifecycle", {"lifecycle"}, 1, kCannotWrite},
    {"Help", {"--help"}, 1, kCannotWrite},         {"Set", {"set", "449=saturation"}, 0, kChangeMade},
    {"Reset", {"reset", "--all"}, 0, kChangeMade},
};

INSTANTIATE_TEST_SUITE_P(Commands, HostFullDisk, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostSafety, AChangeConfirmedIntoAClosedPipeStillSucceedsAndLands) {
    makeStore();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // With the reading end gone before the host starts, a write to the pipe has no reader and
    // cannot succeed; by default it would even end the writer with SIGPIPE.
    close(pipeEnds[0]);
    // HostOptions takes a file name for standard output, so the open writing end is passed by its
    // name under /proc/self/fd. It must therefore stay open until host returns.
    const HostResult set =
        host({"set", "449=saturation"}, HostOptions{{}, "/proc/self/fd/" + std::to_string(pipeEnds[1]), {}, false, {}});
    close(pipeEnds[1]);
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(set.err, HasSubstr(kChangeMade));
    // A second process reads the value back, so the change is known to be in the store and not
    // just claimed by the exit code.
    EXPECT_THAT(host({"get", "449"}).out, HasSubstr("saturation (2)"));
}

// A value put straight into the file that no value of its kind can be.
struct Damage {
    const char* name;
    // Serves both as the argument to get and reset and as the name looked for in their output.
    const char* setting;
    const char* sql;
    const char* report;  // part of what the store says
};

void PrintTo(const Damage& row, std::ostream* out) { *out << row.name; }

// These updates work because SQLite keeps a value that does not suit its column's type as it is.
// The first number is 2^32 + 3: a reader that cut it to 32 bits would get 3 and show a plausible
// value, so the range has to be checked before narrowing.
const Damage kDamages[] = {
    {"NumberBeyond32Bits", "renderingIntent449", "UPDATE attributes SET number = 4294967299 WHERE id = 449",
     "its number 4294967299 is beyond -2147483648..2147483647"},
    {"RealNumber", "renderingIntent449", "UPDATE attributes SET number = 2.5 WHERE id = 449", "its number is a real"},
    {"TextForANumber", "imageMoireReduction486", "UPDATE attributes SET number = 'two' WHERE id = 486",
     "its number is a text"},
    {"TypeCodeBeyond32Bits", "monochrome381", "UPDATE attributes SET type_code = -9999999999 WHERE id = 381",
     "its type code -9999999999 is beyond"},
    {"BlobForAText", "text446", "UPDATE attributes SET text = X'00FF' WHERE id = 446", "its text is a blob"},
    {"Missing", "flag485", "DELETE FROM attributes WHERE id = 485", "has no attribute 485"},
    {"FlagWhereARecordBelongs", "forceBlackOverprint597",
     "UPDATE attributes SET kind = 'flag', text = NULL, number = 1, type_code = NULL WHERE id = 597",
     "holds a flag, not a value record"},
};

class HostDamagedAttributes : public HostSafety, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        // The store is made whole and then damaged in one place, so anything reported beyond this
        // setting comes from the host's reading.
        makeStore();
        runSql(store(), GetParam().sql);
    }
};

TEST_P(HostDamagedAttributes, AreReportedForTheirSettingAndReplacedByAWrite) {
    const std::string before = bytesOf(store());
    const HostResult shown = host({"show"});
    // Damage gives an exit code of its own, yet the listing is still printed in full.
    EXPECT_EQ(shown.exitCode, 3);
    EXPECT_THAT(shown.out, HasSubstr(std::string(GetParam().setting)));
    EXPECT_THAT(shown.out, HasSubstr("<damaged: "));
    EXPECT_THAT(shown.out, HasSubstr(GetParam().report));
    // The count is the same for each row, so the damaged setting keeps its line and hides none of
    // the others, even where its attribute is missing altogether.
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 20) << "the others are still shown";
    // The quotation mark after the setting's name closes the command that the message suggests, so
    // the advice can be copied as it stands.
    EXPECT_THAT(shown.err, HasSubstr(std::string("cs2-host reset ") + GetParam().setting + "\" replaces it"));
    const nlohmann::json got = nlohmann::json::parse(host({"get", GetParam().setting, "--json"}).out);
    EXPECT_THAT(got.at("damaged").get<std::string>(), HasSubstr(GetParam().report));
    // In JSON the report stands in place of the value, so a program that looks for "value" cannot
    // take damage for data.
    EXPECT_FALSE(got.contains("value"));
    EXPECT_EQ(host({"export"}).exitCode, 3);
    // Has to come before the reset, which is the first command here that may write.
    EXPECT_EQ(bytesOf(store()), before) << "reading wrote to the store";

    const HostResult reset = host({"reset", GetParam().setting});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    // The confirmation gives the old state as damaged, so reset must cope with an old value it
    // cannot read.
    EXPECT_THAT(reset.out, HasSubstr(std::string(GetParam().setting) + ": <damaged: "));
    EXPECT_EQ(host({"show"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, HostDamagedAttributes, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostSafety, AStoreWithoutTheSettingsNodeIsReadWithoutAddingItAndRepairedByReset) {
    makeStore();
    // Nodes with key 1 stay and the rest go, so the file is still a store but lacks the place its
    // settings belong in.
    runSql(store(), "DELETE FROM attributes; DELETE FROM nodes WHERE key > 1");
    const std::string before = bytesOf(store());
    const HostResult shown = host({"show"});
    EXPECT_EQ(shown.exitCode, 3);
    EXPECT_THAT(shown.out, HasSubstr("<damaged: "));
    // A missing node could be quietly created on opening. Only a command that writes may do that,
    // as the reset below then does.
    EXPECT_EQ(bytesOf(store()), before) << "reading added nodes";
    EXPECT_EQ(host({"reset", "--all", "--quiet"}).exitCode, 0);
    EXPECT_EQ(host({"show"}).exitCode, 0);
}

TEST_F(HostSafety, ATextStoredAsBytesThatAreNotUtf8IsShownButNotExportedChanged) {
    makeStore();
    // The last byte, E9, opens a UTF-8 sequence of three bytes, but nothing follows it. The cast
    // makes SQLite keep the bytes as text, so this is not the case of a blob where a text belongs,
    // and show still exits with 0.
    runSql(store(), "UPDATE attributes SET text = CAST(X'636166E9' AS TEXT) WHERE id = 446");
    EXPECT_EQ(host({"show"}).exitCode, 0);
    const HostResult exported = host({"export"});
    EXPECT_EQ(exported.exitCode, 3);
    // Not even the beginning of a document may come out, since a reader of the output could take
    // it for an export.
    EXPECT_EQ(exported.out, "");
    EXPECT_THAT(exported.err, HasSubstr("text446: the stored text is not valid UTF-8"));
}

TEST_F(HostSafety, ImportReadsNoMoreThanADocumentFromAnEndlessFile) {
    const HostResult refused = host({"import", "/dev/zero"});
    EXPECT_EQ(refused.exitCode, 2);
    // The limit is 64 * 1024 * 1024 bytes. As /dev/zero never ends and reports no size, it can
    // only be applied by counting while reading.
    EXPECT_THAT(refused.err, HasSubstr("\"/dev/zero\" is larger than 67108864 bytes"));
    // The document is refused before a store is made for it.
    EXPECT_FALSE(fs::exists(store()));
}

TEST_F(HostSafety, ImportTakesTheDocumentFromStandardInput) {
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    const fs::path document = directory() / "saved.json";
    std::ofstream(document) << exported();
    ASSERT_EQ(host({"reset", "--all", "--quiet"}).exitCode, 0);
    // The third member supplies standard input, which the argument "-" stands for.
    const HostResult imported = host({"import", "-"}, HostOptions{{}, {}, document.string(), false, {}});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    // The whole output is compared: settings whose value the document does not change get no line.
    EXPECT_EQ(imported.out, "renderingIntent449: perceptual (0) -> saturation (2)\n");
}

TEST_F(HostSafety, ADeviceOrADirectoryIsNeverTakenForAStore) {
    const std::pair<const char*, const char*> refusals[] = {
        {"/dev/null", "\"/dev/null\" is not a settings store: it is not a regular file"},
        {"new/", "\"new/\" is not a file name"},
        {".", "\".\" is not a file name"},
    };
    for (const auto& [store, message] : refusals) {
        // One command that reads and one that writes, as both must refuse. The first list spells
        // out its type so that the type of the range can be deduced; the second takes it from
        // there.
        for (const std::vector<std::string>& command : {std::vector<std::string>{"show"}, {"set", "485=on"}}) {
            std::vector<std::string> arguments{"--store", store};
            arguments.insert(arguments.end(), command.begin(), command.end());
            const HostResult refused = HostProcess(arguments, directory()).wait();
            EXPECT_EQ(refused.exitCode, 1) << store << ' ' << command[0];
            EXPECT_THAT(refused.err, HasSubstr(message));
        }
    }
    // SQLite would name a journal after the path it was given, so a device wrongly opened as a
    // store could leave this file in /dev.
    EXPECT_FALSE(fs::exists("/dev/null-journal"));
    EXPECT_EQ(filesIn(directory()), std::vector<std::string>{});
}

// Each name keeps a log of its own beside it: the store's log lies beside the name it was
// written through, and a read through another name would miss what the log holds.
TEST_F(HostSafety, AStoreWithTwoNamesIsReadThroughTheNameItsLogLiesBesideAndWrittenThroughNeither) {
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    const fs::path other = directory() / "other-name.db";
    // The second name reaches the same file, but no log lies beside it: SQLite builds the log's
    // name from the name a store is opened by.
    fs::create_hard_link(store(), other);
    const auto before = contentsOf(directory());
    for (const fs::path& name : {store(), other}) {
        const HostResult refused = HostProcess({"--store", name.string(), "set", "449=perceptual"}, directory()).wait();
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.err, HasSubstr("has 2 names (hard links), which SQLite cannot keep safe while writing"));
    }
    EXPECT_THAT(host({"get", "449"}).out, HasSubstr("saturation (2)"));
    // Reading here could give the value from before the logged write with no sign of it, so the
    // host must fail instead of printing.
    const HostResult hidden = HostProcess({"--store", other.string(), "get", "449"}, directory()).wait();
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_THAT(hidden.err, HasSubstr("has 2 names (hard links), and keeps a write-ahead log beside another of them"));
    EXPECT_EQ(contentsOf(directory()), before);
}

TEST_F(HostSafety, APlugInIsTheFileNamedNotOneOnTheLibraryPath) {
    // A dynamic loader given a name without a slash searches its library path. The test expects
    // the name to be taken as a file in the host's working directory, where there is none.
    const HostResult refused = host({"--plugin", CS2_PLUGIN_FILE_NAME, "show"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("cannot load the plug-in"));
}

TEST_F(HostSafety, AnExportKeepsTheOwnerAndModeOfTheDocumentItReplaces) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the document to another user";
    const fs::path document = directory() / "theirs.json";
    std::ofstream(document) << exported();
    ASSERT_EQ(chown(document.c_str(), cs2hosttest::kNobody, cs2hosttest::kNobody), 0);
    // Owner may read and write, group may read: the 0640 checked below.
    fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Changes a value after the document was written, so finding "saturation" in it later shows
    // that it really was replaced.
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    ASSERT_EQ(host({"export", document.string()}).exitCode, 0);
    struct stat status {};
    ASSERT_EQ(stat(document.c_str(), &status), 0);
    // The export runs as root, so a new file put in the document's place would belong to root
    // unless its owner were set again.
    EXPECT_EQ(status.st_uid, cs2hosttest::kNobody);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_THAT(bytesOf(document), HasSubstr("saturation"));
}

TEST_F(HostSafety, QuietChangesPrintNothingAndLongValuesAreShortened) {
    EXPECT_EQ(host({"set", "--quiet", "449=saturation"}).out, "");
    const HostResult set = host({"set", "text446=" + std::string(5000, 'x')});
    // The limit counts the quotation marks: the opening one and 79 letters make 80 bytes shown,
    // and 5000 letters with two marks make the 5002 reported.
    EXPECT_EQ(set.out, "text446: \"\" -> \"" + std::string(79, 'x') + "... (5002 bytes)\n");
}

// Runs sql on the store and closes it without folding its write-ahead log into the file.
void runSqlKeepingLog(const fs::path& path, const std::string& sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Normally the last connection to close folds the log into the file and deletes the log and
    // its index. This setting has to be made before the close to prevent that.
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // EXPECT and not ASSERT, so that the connection is closed even when the statement fails.
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
    sqlite3_close(database);
}

// Another program that writes the store and leaves its write in the log, not folded into
// the file: readers, the owner and a user who may only read, see it and change no file.
TEST_F(HostSafety, AWriteLeftInTheLogByAnotherProgramIsReadWithoutChangingAnyFile) {
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    runSqlKeepingLog(store(), "UPDATE attributes SET text = 'logged' WHERE id = 446");
    ASSERT_EQ(filesIn(directory()), kStoreFiles);
    const auto before = contentsOf(directory());
    EXPECT_THAT(host({"get", "446"}).out, HasSubstr("\"logged\""));
    if (geteuid() == 0) {
        // The other user could now create files in the directory, so the comparison below shows
        // that reading makes none, not that it was prevented from doing so.
        fs::permissions(directory(), fs::perms::all);
        EXPECT_THAT(host({"get", "446"}, HostOptions{{}, {}, {}, true, {}}).out, HasSubstr("\"logged\""));
    }
    EXPECT_EQ(contentsOf(directory()), before) << "reading changed the store, its log or the log's index";
    EXPECT_EQ(host({"set", "449=perceptual"}).exitCode, 0);
    EXPECT_EQ(filesIn(directory()), kStoreFiles);
    // The owner's write must build on the logged write and not lose it.
    EXPECT_THAT(host({"get", "446"}).out, HasSubstr("\"logged\""));
}

// A store whose log and index went with its last connection (or that was copied alone) is
// read in place, by the owner and by a user who may only read: no private copy (there is no
// temporary directory to make one in) and no file made or changed beside it.
TEST_F(HostSafety, AStoreWithoutItsLogAndIndexIsReadInPlaceByEveryReaderWithNothingMade) {
    ASSERT_EQ(host({"set", "text446=in the file"}).exitCode, 0);
    // The query itself does not matter. Opening the store and closing it as the last connection
    // folds the log into the file and removes the log and its index.
    runSql(store(), "SELECT count(*) FROM attributes");
    ASSERT_EQ(filesIn(directory()), std::vector<std::string>{"settings.db"});
    const std::string before = bytesOf(store());
    // As TMPDIR names a directory that does not exist, a reader that tried to make a private copy
    // would fail and not pass unnoticed.
    const std::string noTemporary = (directory() / "no such directory").string();
    std::vector<HostOptions> readers{{{}, {}, {}, false, noTemporary}};
    if (geteuid() == 0) {
        fs::permissions(directory(), fs::perms::all);
        readers.push_back({{}, {}, {}, true, noTemporary});
    }
    for (const HostOptions& reader : readers) {
        const HostResult read = host({"get", "446"}, reader);
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_THAT(read.out, HasSubstr("\"in the file\""));
        EXPECT_THAT(host({"history"}, reader).out, HasSubstr("in the file"));
        EXPECT_EQ(host({"check"}, reader).exitCode, 0);
    }
    EXPECT_EQ(filesIn(directory()), std::vector<std::string>{"settings.db"});
    EXPECT_EQ(bytesOf(store()), before);
}

TEST_F(HostSafety, AWriteCutShortIsReadAsBeforeItByAReaderWhoMayNotWriteAndRolledBackByTheOwner) {
    ASSERT_NO_FATAL_FAILURE(leaveAWriteCutShort());
    const std::string before = bytesOf(store());
    // The reader's private copy goes to a temporary directory of the test's own.
    const fs::path temporary = directory() / "tmp";
    fs::create_directory(temporary);
    // Without root the reader is the owner, who could roll the journal back but must not do so
    // merely to read; with root it is a user without write permission on the store.
    const HostOptions reader{{}, {}, {}, geteuid() == 0, temporary.string()};
    if (reader.asNobody) {
        fs::permissions(directory(), fs::perms::all);
        fs::permissions(temporary, fs::perms::all);
    }
    const HostResult read = host({"get", "446"}, reader);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_THAT(read.out, HasSubstr("\"committed\""));
    // SQLite's usual answer to such a journal is to roll it back on the first read, which would
    // write to the store; the private copy takes that rollback instead.
    EXPECT_EQ(bytesOf(store()), before) << "the reader rolled the journal back";
    EXPECT_EQ(filesIn(temporary), std::vector<std::string>{}) << "the private copy was left behind";
    // The directory would otherwise appear in the list of files below. fs::remove takes only an
    // empty directory, which the check above has established.
    fs::remove(temporary);
    EXPECT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    EXPECT_EQ(filesIn(directory()), kStoreFiles) << "the owner's write keeps the store with a log from now on";
    EXPECT_THAT(host({"get", "446"}).out, HasSubstr("\"committed\""));
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// A command killed while it copies the store (a write past a file size limit ends it there)
// leaves its private copy behind; the next command that makes one removes it.
class HostKilledWhileCopying : public HostSafety, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HostKilledWhileCopying, LeavesNoCopyPastTheNextCommand) {
    ASSERT_NO_FATAL_FAILURE(leaveAWriteCutShort());
    const std::string before = bytesOf(store());
    const fs::path temporary = directory() / "tmp";
    fs::create_directory(temporary);
    HostOptions killed;
    killed.temporaryDirectory = temporary.string();
    // Half the store's size is sure to be passed while the store is being copied, so the host dies
    // with the copy incomplete.
    killed.fileSizeLimit = before.size() / 2;
    killed.killedAtTheLimit = true;
    EXPECT_EQ(host(GetParam(), killed).exitCode, -1) << "not killed";
    const std::vector<std::string> left = filesIn(temporary);
    // Exactly one entry shows that the host had begun its copy and was not killed earlier by some
    // other write.
    ASSERT_EQ(left.size(), 1u) << "killed outside the copy";
    // The copy holds all the settings, so its directory must be closed to other users even when it
    // is left behind.
    EXPECT_EQ(fs::status(temporary / left[0]).permissions(), fs::perms::owner_all);
    EXPECT_EQ(bytesOf(store()), before);

    HostOptions reader;
    reader.temporaryDirectory = temporary.string();
    const HostResult read = host({"get", "446"}, reader);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_THAT(read.out, HasSubstr("\"committed\""));
    // Empty means two things at once: the leftover was removed, and so was the copy this command
    // made for itself.
    EXPECT_EQ(filesIn(temporary), std::vector<std::string>{}) << "the killed command's copy is still there";
    EXPECT_EQ(bytesOf(store()), before);
}

// A reading and a writing command, since each of them copies the store when it finds a write cut
// short.
INSTANTIATE_TEST_SUITE_P(Commands, HostKilledWhileCopying,
                         ::testing::Values(std::vector<std::string>{"get", "446"},
                                           std::vector<std::string>{"set", "449=saturation"}));

// When this process started, as /proc/self/stat gives it (the 22nd field; the program's name,
// the 2nd, is in parentheses).
std::string startOfThisProcess() {
    const std::string stat = bytesOf("/proc/self/stat");
    // The name in parentheses may itself contain spaces or a closing parenthesis, so the search is
    // for the last one. Skipping it and the space after it puts the stream at the 3rd field.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // Each step overwrites field, so after the 20 reads from 3 to 22 it holds the 22nd.
    for (int number = 3; number <= 22; ++number) fields >> field;
    return field;
}

// A pid no process has: pids stay below pid_max.
std::string pidOfNoProcess() {
    // The limit itself is already out of range, so it can serve as the pid. The file ends with a
    // line break, which must not get into a directory name.
    std::string limit = bytesOf("/proc/sys/kernel/pid_max");
    return limit.substr(0, limit.find('\n'));
}

TEST_F(HostSafety, TheNextCopyRemovesOnlyThisUsersCopiesWhoseProcessIsGone) {
    ASSERT_NO_FATAL_FAILURE(leaveAWriteCutShort());
    const fs::path temporary = directory() / "tmp";
    fs::create_directory(temporary);
    const std::string self = std::to_string(getpid());
    // A copy's directory is named after its maker's pid, its maker's start time and six further
    // characters. The start time is needed because a pid is given out again once its process has
    // ended.
    const std::string gone = "cs2-store-" + pidOfNoProcess() + "-";
    struct Entry {
        std::string name;
        bool kept;
    };
    // An entry goes only if its name has exactly this form and no running process matches both pid
    // and start time. The second row has this test's pid but the start time 1, so its maker must
    // be gone; the fifth has seven characters at the end instead of six and is left alone.
    std::vector<Entry> entries{
        {"cs2-store-" + self + "-" + startOfThisProcess() + "-AbC123", true},  // this test: alive
        {"cs2-store-" + self + "-1-AbC123", false},                            // its pid, reused
        {gone + "1-AbC123", false},                                            // no such process
        {"cs2-store-0-1-AbC123", true},                                        // no process's pid
        {gone + "1-AbC1234", true},                                            // another name
        {"cs2-store-AbC123", true},                                            // the maker unnamed
    };
    for (const Entry& entry : entries) {
        fs::create_directory(temporary / entry.name);
        // With a file inside, a directory cannot be removed by a plain rmdir, just as a real copy
        // could not.
        std::ofstream(temporary / entry.name / "store.db") << "a copy";
    }
    // Not directories of this user's own: a file, a link to a directory, another user's.
    std::ofstream(temporary / (gone + "2-AbC123")) << "a file";
    // The link leads to the directory that holds the store. Clearing out what lies behind it would
    // delete the store itself, which the last check looks for.
    fs::create_directory_symlink(directory(), temporary / (gone + "3-AbC123"));
    entries.push_back({gone + "2-AbC123", true});
    entries.push_back({gone + "3-AbC123", true});
    // Only root can give a directory away. This entry has a fitting name and no living maker, so
    // its owner is the only reason to keep it.
    if (geteuid() == 0) {
        const fs::path others = temporary / (gone + "4-AbC123");
        fs::create_directory(others);
        ASSERT_EQ(chown(others.c_str(), cs2hosttest::kNobody, cs2hosttest::kNobody), 0);
        entries.push_back({others.filename().string(), true});
    }

    HostOptions reader;
    reader.temporaryDirectory = temporary.string();
    const HostResult read = host({"get", "446"}, reader);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::vector<std::string> kept;
    for (const Entry& entry : entries)
        if (entry.kept) kept.push_back(entry.name);
    std::sort(kept.begin(), kept.end());
    // The lists must match exactly, so the reader's own copy has to be gone as well. The expected
    // names are sorted to match the order of the listing.
    EXPECT_EQ(filesIn(temporary), kept);
    EXPECT_TRUE(fs::exists(store())) << "the link to a directory was followed";
}

// A second user who may read the store but not write it, in a directory both may write.
TEST_F(HostSafety, AReaderWithoutWritePermissionReadsAndLeavesNothingThatStopsTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the reader as another user";
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    // The directory lets the other user create files, so what stops the write below is the
    // permission on the store's files.
    fs::permissions(directory(), fs::perms::all);
    const HostOptions asNobody{{}, {}, {}, true, {}};
    const auto before = contentsOf(directory());
    for (const std::vector<std::string>& reading :
         {std::vector<std::string>{"show"}, {"get", "449"}, {"export"}, {"lifecycle"}, {"check"}}) {
        const HostResult read = host(reading, asNobody);
        EXPECT_EQ(read.exitCode, 0) << reading[0] << ": " << read.err;
    }
    const HostResult refused = host({"set", "449=perceptual"}, asNobody);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("cannot be written: this needs write permission on"));
    // Covers the five reads and the refused write together, so the refusal too must come before
    // any file is touched.
    EXPECT_EQ(contentsOf(directory()), before) << "the store, its log or the log's index changed";
    // A log or index created by the other user would belong to that user and could shut the owner
    // out; an owner's write that succeeds rules this out.
    EXPECT_EQ(host({"set", "449=absolute"}).exitCode, 0) << "the owner can no longer write";
}

// Two settings always written together are never seen apart, however the reads and the
// writes of another program interleave.
TEST_F(HostSafety, EveryReadShowsOneStateOfTheStore) {
    makeStore();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        sqlite3* database = nullptr;
        sqlite3_open_v2(store().c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to 10,000 ms for a lock held by an export, instead of failing the round at
        // once.
        sqlite3_busy_timeout(database, 10000);
        for (int round = 0; !stop; ++round) {
            // Both texts get the round's number in one transaction, so an export may show 7 and 7
            // or 8 and 8. A document with 7 and 8 was put together from two states. BEGIN
            // IMMEDIATE takes the write lock at the start, so the waiting is done before the first
            // update.
            const std::string sql = "BEGIN IMMEDIATE; UPDATE attributes SET text = '" + std::to_string(round) +
                                    "' WHERE id = 446; UPDATE attributes SET text = '" + std::to_string(round) +
                                    "' WHERE id = 447; COMMIT";
            sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(database);
    });
    int apart = 0;
    constexpr int kExports = 150;
    for (int run = 0; run < kExports; ++run) {
        const HostResult result = host({"export"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const nlohmann::json settings = nlohmann::json::parse(result.out).at("settings");
        // Compares the two texts with each other and not with an expected number, since the round
        // an export meets is a matter of timing.
        apart += settings.at("text446") != settings.at("text447") ? 1 : 0;
    }
    // The writer loops until it sees this flag, so it must be set before the join or the join
    // would never return.
    stop = true;
    writer.join();
    EXPECT_EQ(apart, 0) << apart << " of " << kExports << " exports saw the two texts apart";
}

}  // namespace
