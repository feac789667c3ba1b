// cs2-host against store files as people meet them: values put straight into the file,
// files that are not stores, damaged stores, several hosts at once.
#include <gmock/gmock.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "HostFixture.h"

namespace {

using cs2hosttest::bytesOf;
using cs2hosttest::contentsOf;
using cs2hosttest::filesIn;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::kStoreFiles;
using cs2hosttest::runSql;
using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

constexpr const char* kAttributes = "SELECT node, id, kind, text, number, type_code FROM attributes ORDER BY node, id";

class HostStore : public HostFixture {};

TEST_F(HostStore, KeepsEachRecordWholeInTheFileWithItsLogBesideIt) {
    ASSERT_EQ(host({"set", "449=saturation", "monochrome381=on", "flag485=on", "text446=sRGB"}).exitCode, 0);
    EXPECT_EQ(filesIn(directory()), kStoreFiles) << "the log and its index stay beside the store";
    EXPECT_EQ(runSql(store(),
                     "SELECT id, kind, text, number, type_code FROM attributes "
                     "WHERE id IN (449, 381, 485, 446) ORDER BY id"),
              "381|record|COLORMODE_MONOCHROME|1|99\n446|text|sRGB|NULL|NULL\n"
              "449|record|INTENT_SATURATION|4|94\n485|flag|NULL|1|NULL\n");
    EXPECT_EQ(runSql(store(), "PRAGMA journal_mode"), "wal\n");
    EXPECT_EQ(runSql(store(), "PRAGMA user_version"), "4\n");
}

// A store the first schema's program wrote (with a rollback journal, its key as the table):
// read as it is, with nothing new beside it, and changed over to the newest schema,
// keeping every value, by the first write.
TEST_F(HostStore, AStoreOfTheFirstSchemaIsReadAsItIsAndChangedOverByItsFirstWrite) {
    std::filesystem::copy_file("fuzz/corpus/store_file/store-of-ours", store());
    ASSERT_EQ(runSql(store(), "PRAGMA user_version"), "1\n");
    const auto before = contentsOf(directory());
    const std::string settings = exported();
    EXPECT_THAT(settings, HasSubstr("\"text446\": \"Fogra 39 Gr\xc3\xbcn\""));
    EXPECT_EQ(contentsOf(directory()), before);
    const HostResult set = host({"set", "flag485=off"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(runSql(store(), "PRAGMA user_version"), "4\n");
    EXPECT_EQ(
        runSql(store(), "SELECT count(*) FROM sqlite_schema WHERE name = 'attributes' AND sql LIKE '%WITHOUT ROWID%'"),
        "0\n");
    EXPECT_EQ(runSql(store(), "SELECT command, id, old_number, new_number FROM history"), "set|485|1|0\n");
    nlohmann::json changed = nlohmann::json::parse(settings);
    changed["settings"]["flag485"] = false;
    EXPECT_EQ(nlohmann::json::parse(exported()), changed);
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// A store the previous schema's program wrote: read as it is, and changed over in place by
// the first write, in the transaction of its own that precedes the write, which the new
// history then holds alone.
TEST_F(HostStore, AStoreOfThePreviousSchemaIsChangedOverInPlaceByItsFirstWrite) {
    std::filesystem::copy_file("fuzz/corpus/store_file/store-of-version-2", store());
    ASSERT_EQ(runSql(store(), "PRAGMA user_version"), "2\n");
    const std::string settings = exported();
    const HostResult set = host({"set", "text447=Gray"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(runSql(store(), "PRAGMA user_version"), "4\n");
    EXPECT_EQ(runSql(store(), "SELECT command, id, old_kind, old_text, new_kind, new_text FROM history"),
              "set|447|text||text|Gray\n");
    nlohmann::json changed = nlohmann::json::parse(settings);
    changed["settings"]["text447"] = "Gray";
    EXPECT_EQ(nlohmann::json::parse(exported()), changed);
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// A store of schema version 3, which kept each old value whole: its history read as it is,
// and the same after the first write changed it over, each long old value that the change
// before it holds then kept there alone; where that cannot be written, left byte for byte.
TEST_F(HostStore, AStoreOfVersion3ShowsTheSameHistoryChangedOverWithEachLongTextKeptOnce) {
    std::filesystem::copy_file("fuzz/corpus/store_file/store-of-version-3", store());
    ASSERT_EQ(runSql(store(), "PRAGMA user_version"), "3\n");
    const HostResult before = host({"history", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_THAT(before.out, HasSubstr(std::string(3000, 'a')));
    const auto files = contentsOf(directory());
    cs2hosttest::HostOptions limited;
    limited.fileSizeLimit = std::filesystem::file_size(store());
    const HostResult refused = host({"set", "flag485=off"}, limited);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("could not be changed over to schema version 4"));
    EXPECT_EQ(contentsOf(directory()), files);
    const std::string keptBefore =
        runSql(store(), "SELECT sum(coalesce(length(old_text), 0) + coalesce(length(new_text), 0)) FROM history");
    ASSERT_EQ(host({"set", "flag485=off"}).exitCode, 0);
    EXPECT_EQ(runSql(store(), "PRAGMA user_version"), "4\n");
    const HostResult after = host({"history", "--json"});
    EXPECT_EQ(after.out.substr(after.out.find('\n') + 1), before.out) << "the history before the write changed";
    const std::string keptAfter =
        runSql(store(),
               "SELECT sum(coalesce(length(old_text), 0) + coalesce(length(new_text), 0)) FROM history "
               "WHERE command != 'set' OR id != 485 OR seq < 9");
    EXPECT_EQ(std::stoll(keptBefore) - std::stoll(keptAfter), 3000 + 3000 + 2000)
        << "the old values the changes before them hold are still kept twice";
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// No file may grow, so the change-over's new tables cannot be written: the write is refused
// and the store left byte for byte as it was, with nothing beside it.
TEST_F(HostStore, AChangeOverThatCannotBeWrittenLeavesTheStoreByteForByte) {
    std::filesystem::copy_file("fuzz/corpus/store_file/store-of-version-2", store());
    const auto before = contentsOf(directory());
    cs2hosttest::HostOptions limited;
    limited.fileSizeLimit = std::filesystem::file_size(store());
    const HostResult set = host({"set", "text447=Gray"}, limited);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_THAT(set.err, HasSubstr("could not be changed over to schema version 4"));
    EXPECT_EQ(contentsOf(directory()), before);
    ASSERT_EQ(host({"set", "text447=Gray"}).exitCode, 0) << "without the limit the same write goes through";
}

// Each command that changes settings is named in the history with what it changed; a
// dry run, and a command that finds every value in place already, record nothing.
TEST_F(HostStore, RecordsTheCommandBehindEachChange) {
    std::filesystem::path document = directory() / "wanted.json";
    ASSERT_EQ(host({"set", "text446=a", "flag485=on"}).exitCode, 0);
    ASSERT_EQ(host({"export", document.string()}).exitCode, 0);
    ASSERT_EQ(host({"reset", "text446"}).exitCode, 0);
    ASSERT_EQ(host({"import", "--dry-run", document.string()}).exitCode, 0);
    ASSERT_EQ(host({"import", document.string()}).exitCode, 0);
    ASSERT_EQ(host({"import", document.string()}).exitCode, 0);
    ASSERT_EQ(host({"reset", "--all"}).exitCode, 0);
    cs2hosttest::HostOptions fromInput;
    fromInput.standardInput = document.string();
    ASSERT_EQ(host({"import", "-"}, fromInput).exitCode, 0);
    EXPECT_EQ(runSql(store(),
                     "SELECT command, id, coalesce(old_text, old_number), coalesce(new_text, new_number) "
                     "FROM history ORDER BY seq"),
              "set|446||a\nset|485|0|1\nreset|446|a|\nimport " + document.string() +
                  "|446||a\nreset|446|a|\nreset|485|1|0\nimport -|446||a\nimport -|485|0|1\n");
}

// A log's header as a writer begins the log anew: SQLite's magic (checksums big-endian), its
// version, the store's page size, salts of its own and the checksum of all that.
std::string freshLogHeader(std::uint32_t pageSize) {
    std::uint32_t words[8] = {0x377f0683, 3007000, pageSize, 0, 0x12345678, 0x9abcdef0, 0, 0};
    for (int i = 0; i < 6; i += 2) {
        words[6] += words[i] + words[7];
        words[7] += words[i + 1] + words[6];
    }
    std::string header;
    for (const std::uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(word >> shift);
    return header;
}

// A writer killed after it began the log anew and before it filled the index for it leaves
// an index of the log before: a reader reads the store all the same (from a private copy,
// with nothing changed), and the next write rebuilds the index and goes on.
TEST_F(HostStore, AWriterKilledAsItBeganTheLogAnewLeavesAStoreTheNextCommandsUse) {
    const std::filesystem::path document = directory() / "long.json";
    const std::string text(1024 * 1024, 'x');
    std::ofstream(document) << nlohmann::json{
        {"format", "cs2-settings"}, {"version", 1}, {"settings", {{"text446", text}}}};
    ASSERT_EQ(host({"import", "--quiet", document.string()}).exitCode, 0);
    ASSERT_EQ(std::filesystem::file_size(store().string() + "-wal"), 0u) << "a long text's write cuts the log back";
    const auto pageSize = static_cast<std::uint32_t>(std::stoul(runSql(store(), "PRAGMA page_size")));
    std::ofstream(store().string() + "-wal", std::ios::binary) << freshLogHeader(pageSize);
    const auto before = contentsOf(directory());

    const HostResult read = host({"get", "text446", "--value"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, text + '\n');
    EXPECT_EQ(contentsOf(directory()), before);
    const HostResult written = host({"set", "text447=after"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(host({"get", "text447", "--value"}).out, "after\n");
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

struct Untranslatable {
    const char* name;
    const char* setting;
    const char* update;    // puts the value into the store file
    const char* function;  // the converter's operation that reports
    const char* message;
};

void PrintTo(const Untranslatable& row, std::ostream* out) { *out << row.name; }

class HostUntranslatable : public HostFixture, public ::testing::WithParamInterface<Untranslatable> {
protected:
    void SetUp() override {
        ASSERT_EQ(host({"set", "flag485=on"}).exitCode, 0);
        runSql(store(), GetParam().update);
        mBefore = runSql(store(), kAttributes);
    }

    void expectReport(const HostResult& result) const {
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_THAT(result.err, AllOf(HasSubstr(std::string(GetParam().setting) +
                                                ": the plug-in cannot translate the stored value"),
                                      HasSubstr("  component  COLOR\n"),
                                      HasSubstr("  file       proglibs/Interfaces/KezLang_Conversion.h\n"),
                                      ContainsRegex("  line       [0-9]+\n"), HasSubstr(GetParam().function),
                                      HasSubstr(std::string("  message    ") + GetParam().message + "\n"),
                                      HasSubstr("reset " + std::string(GetParam().setting) + "\" replaces it")));
        EXPECT_EQ(runSql(store(), kAttributes), mBefore);
    }

    std::string mBefore;
};

TEST_P(HostUntranslatable, ShowReportsItInFullAndStillShowsTheOthers) {
    const HostResult shown = host({"show"});
    expectReport(shown);
    EXPECT_THAT(shown.out,
                ContainsRegex(std::string(GetParam().setting) + " +[0-9]+  enumeration  <not translatable>\n"));
    EXPECT_THAT(shown.out, HasSubstr("flag485                           485  switch       on  *\n"));
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 20);
}

TEST_P(HostUntranslatable, GetAsJsonGivesTheReportAsAnErrorObject) {
    const HostResult got = host({"get", GetParam().setting, "--json"});
    expectReport(got);
    const nlohmann::json error = nlohmann::json::parse(got.out).at("error");
    EXPECT_EQ(error.at("component"), "COLOR");
    EXPECT_EQ(error.at("message"), GetParam().message);
    EXPECT_THAT(error.at("operation").get<std::string>(), HasSubstr(GetParam().function));
}

TEST_P(HostUntranslatable, GetValuePrintsNothingButTheReport) {
    const HostResult got = host({"get", GetParam().setting, "--value"});
    expectReport(got);
    EXPECT_EQ(got.out, "");
}

TEST_P(HostUntranslatable, ImportAsJsonGivesTheReportInPlaceOfTheValueBefore) {
    const std::filesystem::path file = directory() / "import.json";
    std::ofstream(file) << nlohmann::json{
        {"format", "cs2-settings"}, {"version", 1}, {"settings", {{GetParam().setting, 0}}}};
    const HostResult imported = host({"import", file.string(), "--json"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const nlohmann::json entry = nlohmann::json::parse(imported.out).at("settings").at(0);
    EXPECT_EQ(entry.at("changed"), true);
    EXPECT_FALSE(entry.contains("before"));
    EXPECT_EQ(entry.at("error").at("message"), GetParam().message);
    EXPECT_EQ(entry.at("after"), nlohmann::json::parse(host({"get", GetParam().setting, "--json"}).out).at("value"));
}

TEST_P(HostUntranslatable, ExportWritesNoDocument) {
    const std::filesystem::path file = directory() / "exported.json";
    expectReport(host({"export", file.string()}));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_P(HostUntranslatable, SetReplacesIt) {
    const HostResult set = host({"set", std::string(GetParam().setting) + "=0"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(set.out, HasSubstr(": <not translatable> -> "));
    EXPECT_EQ(host({"show"}).exitCode, 0);
}

const Untranslatable kUntranslatables[] = {
    {"UnknownIntent", "renderingIntent449", "UPDATE attributes SET number = 0, text = 'INTENT_UNKNOWN' WHERE id = 449",
     "kez::lang::Converter<enum kez::iface::printqualitysettings::RenderingIntent,enum RemIntentEnum>::rconvert",
     "Conversion from 0 not found: [index != mRConversion.end()]"},
    {"CoveragePriorityWithoutEntry", "maximumCoveragePriority763", "UPDATE attributes SET number = 2 WHERE id = 763",
     "RemMaximumCoveragePriorityEnum>::rconvert", "Conversion from 2 not found: [index != mRConversion.end()]"},
    {"OverruleOutOfRange", "overruleEmbeddedProfileIntent548", "UPDATE attributes SET number = 3 WHERE id = 548",
     "RemOverruleEmbeddedProfileIntentEnum>::rconvert", "Conversion from 3 not found: [index != mRConversion.end()]"},
};

INSTANTIATE_TEST_SUITE_P(StoredValues, HostUntranslatable, ::testing::ValuesIn(kUntranslatables),
                         [](const auto& info) { return std::string(info.param.name); });

// Puts a file that is not a usable store at path.
using FileMaker = void (*)(const HostFixture& fixture, const std::filesystem::path& path);

struct RefusedFile {
    const char* name;
    FileMaker make;
    const char* message;
};

void PrintTo(const RefusedFile& row, std::ostream* out) { *out << row.name; }

class HostRefusedFiles : public HostFixture, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(HostRefusedFiles, ExitOneAndLeaveTheFileByteForByteAsItWas) {
    GetParam().make(*this, store());
    const auto before = contentsOf(directory());
    for (const std::vector<std::string>& command : {std::vector<std::string>{"show"},
                                                    {"get", "449"},
                                                    {"export"},
                                                    {"set", "flag485=on"},
                                                    {"reset", "--all"},
                                                    {"lifecycle"},
                                                    {"check"}}) {
        const HostResult refused = host(command);
        EXPECT_EQ(refused.exitCode, 1) << command[0];
        EXPECT_THAT(refused.err, HasSubstr(GetParam().message)) << command[0];
        EXPECT_THAT(refused.err, HasSubstr('"' + store().string() + '"')) << command[0];
        EXPECT_EQ(refused.out, "") << command[0];
        EXPECT_EQ(contentsOf(directory()), before) << command[0];
    }
}

void writeText(const HostFixture&, const std::filesystem::path& path) {
    std::ofstream(path) << "colour settings, written by hand\nflag485=on\n";
}

void writeOtherDatabase(const HostFixture&, const std::filesystem::path& path) {
    std::ofstream{path};
    runSql(path, "CREATE TABLE jobs (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO jobs (name) VALUES ('a')");
}

// A store made by the host and closed, so that all of it is in the file itself.
void makeStore(const HostFixture& fixture, const std::filesystem::path&) {
    ASSERT_EQ(fixture.host({"set", "flag485=on"}).exitCode, 0);
}

void writeLaterSchema(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, path);
    runSql(path, "PRAGMA user_version = 5");
}

// Overwrites the header of the b-tree page that holds the attributes.
void damage(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, path);
    const int page = std::stoi(runSql(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'attributes'"));
    const int pageSize = std::stoi(runSql(path, "PRAGMA page_size"));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    file << std::string(64, '\xff');
}

void writeOneByte(const HostFixture&, const std::filesystem::path& path) { std::ofstream(path) << 'x'; }

// Runs sql on the database at path and closes it without folding its log into the file,
// as a program killed after its commit leaves it.
void runSqlKeepingLog(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(database, ("PRAGMA journal_mode = WAL; " + sql).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
}

void writeLaterSchemaInItsLog(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, path);
    runSqlKeepingLog(path, "PRAGMA user_version = 5");
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
}

// A program killed half way through a transaction leaves its rollback journal: kept here by
// copying the database at original and its journal to path while sql runs in a transaction
// that spills its changes into the file.
void copyMidTransaction(const std::filesystem::path& original, const std::filesystem::path& path,
                        const std::string& sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(original.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, ("PRAGMA cache_size = 1; BEGIN; " + sql).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database);
    std::filesystem::copy_file(original, path);
    std::filesystem::copy_file(original.string() + "-journal", path.string() + "-journal");
    sqlite3_close(database);
    std::filesystem::remove(original);
}

// Enough rows to spill every changed page, page 1 with them, into the file.
constexpr const char* kSpill =
    "CREATE TABLE spill (x); INSERT INTO spill SELECT randomblob(3000) FROM "
    "(WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) "
    "SELECT i FROM r)";

void writeOtherDatabaseWithPendingJournal(const HostFixture& fixture, const std::filesystem::path& path) {
    const std::filesystem::path original = fixture.directory() / "original.db";
    writeOtherDatabase(fixture, original);
    copyMidTransaction(original, path, std::string("UPDATE jobs SET name = 'b'; ") + kSpill);
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A rollback journal, as a writer killed before its commit leaves it, that puts page 1 of
// the database at from back into the file it lies beside.
void writeJournalRestoringFirstPage(const std::filesystem::path& journal, const std::filesystem::path& from) {
    constexpr std::size_t kSector = 512;
    constexpr std::uint32_t kNonce = 0x1234567;
    const std::string database = bytesOf(from);
    const std::size_t pageSize = std::stoul(runSql(from, "PRAGMA page_size"));
    const std::string page = database.substr(0, pageSize);
    std::string header(kSector, '\0');
    header.replace(0, 8, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7");
    putBigEndian(header, 8, 1);  // one record
    putBigEndian(header, 12, kNonce);
    putBigEndian(header, 16, static_cast<std::uint32_t>(database.size() / pageSize));
    putBigEndian(header, 20, kSector);
    putBigEndian(header, 24, static_cast<std::uint32_t>(pageSize));
    std::uint32_t checksum = kNonce;
    for (std::size_t i = pageSize - 200; i > 0 && i < pageSize; i -= 200)
        checksum += static_cast<unsigned char>(page[i]);
    std::string record(4, '\0');
    putBigEndian(record, 0, 1);
    record += page + std::string(4, '\0');
    putBigEndian(record, record.size() - 4, checksum);
    std::ofstream(journal, std::ios::binary) << header << record;
}

// The file is a store of ours; its journal puts back the store as it was with a trigger.
void writeStoreWhoseJournalRestoresATrigger(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, fixture.store());
    const std::filesystem::path withTrigger = fixture.directory() / "with-trigger.db";
    std::filesystem::copy_file(fixture.store(), withTrigger);
    runSql(withTrigger, "CREATE TRIGGER swap_449 AFTER INSERT ON attributes BEGIN SELECT 1; END");
    if (path != fixture.store()) std::filesystem::rename(fixture.store(), path);
    writeJournalRestoringFirstPage(path.string() + "-journal", withTrigger);
    std::filesystem::remove(withTrigger);
}

// The same, reached through a symbolic link: the journal lies beside the file it leads to.
void linkToStoreWhoseJournalRestoresATrigger(const HostFixture& fixture, const std::filesystem::path& path) {
    std::filesystem::create_directory(fixture.directory() / "real");
    const std::filesystem::path real = fixture.directory() / "real" / "settings.db";
    writeStoreWhoseJournalRestoresATrigger(fixture, real);
    std::filesystem::create_symlink(real, path);
}

void putBeside(const HostFixture& fixture, const std::filesystem::path& path, const char* suffix) {
    makeStore(fixture, path);
    std::ofstream(path.string() + suffix) << "{\"format\": \"cs2-settings\"}\n";
}

void documentInPlaceOfTheJournal(const HostFixture& fixture, const std::filesystem::path& path) {
    putBeside(fixture, path, "-journal");
}

void documentInPlaceOfTheLog(const HostFixture& fixture, const std::filesystem::path& path) {
    putBeside(fixture, path, "-wal");
}

// A log whose header no longer sums up (a salt changed): a reader would wait in vain for the
// program it takes to be writing the log.
void logWhoseHeaderDoesNotSumUp(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, path);
    constexpr std::streamoff kFirstSaltAt = 16;
    std::fstream log(path.string() + "-wal", std::ios::in | std::ios::out | std::ios::binary);
    log.seekg(kFirstSaltAt);
    const char salt = static_cast<char>(log.get());
    log.seekp(kFirstSaltAt);
    log.put(static_cast<char>(~salt));
}

// A journal of another program's database, and no store file: SQLite would delete the
// journal unread while it makes the store.
void journalOfAnotherDatabaseBesideNoStore(const HostFixture& fixture, const std::filesystem::path& path) {
    writeOtherDatabaseWithPendingJournal(fixture, path);
    std::filesystem::remove(path);
}

void logBesideAnEmptyFile(const HostFixture& fixture, const std::filesystem::path& path) {
    writeLaterSchemaInItsLog(fixture, path);
    std::ofstream(path, std::ios::trunc);
}

void pipeInPlaceOfTheJournal(const HostFixture& fixture, const std::filesystem::path& path) {
    makeStore(fixture, path);
    ASSERT_EQ(mkfifo((path.string() + "-journal").c_str(), 0600), 0);
}

void addToStore(const HostFixture& fixture, const std::filesystem::path& path, const char* sql) {
    makeStore(fixture, path);
    runSql(path, sql);
}

// A trigger that turns a write of 449 into a write of another value.
void addTrigger(const HostFixture& fixture, const std::filesystem::path& path) {
    addToStore(fixture, path,
               "CREATE TRIGGER swap_449 AFTER INSERT ON attributes WHEN NEW.id = 449 "
               "BEGIN UPDATE attributes SET number = 3 WHERE id = 449; END");
}

void addView(const HostFixture& fixture, const std::filesystem::path& path) {
    addToStore(fixture, path, "CREATE VIEW settings AS SELECT * FROM attributes");
}

void addColumn(const HostFixture& fixture, const std::filesystem::path& path) {
    addToStore(fixture, path, "ALTER TABLE attributes ADD COLUMN note TEXT");
}

void addTable(const HostFixture& fixture, const std::filesystem::path& path) {
    addToStore(fixture, path, "CREATE TABLE notes (text TEXT)");
}

constexpr const char* kForeignSchema = "is not a settings store: its tables are not those this program makes";

const RefusedFile kRefusedFiles[] = {
    {"TextFile", &writeText, "is not a settings store: it is not an SQLite database"},
    {"OneByteFile", &writeOneByte, "is not a settings store: it is not an SQLite database"},
    {"DatabaseOfAnotherProgram", &writeOtherDatabase, "is an SQLite database of another program"},
    {"DatabaseOfAnotherProgramWithPendingJournal", &writeOtherDatabaseWithPendingJournal,
     "is an SQLite database of another program"},
    {"StoreOfALaterSchema", &writeLaterSchema, "has schema version 5; this program reads versions 1 to 4"},
    {"StoreOfALaterSchemaInItsLog", &writeLaterSchemaInItsLog,
     "has schema version 5; this program reads versions 1 to 4"},
    {"DamagedStore", &damage, "is damaged"},
    {"StoreWithATrigger", &addTrigger, kForeignSchema},
    {"StoreWhoseJournalRestoresATrigger", &writeStoreWhoseJournalRestoresATrigger, kForeignSchema},
    {"LinkToAStoreWhoseJournalRestoresATrigger", &linkToStoreWhoseJournalRestoresATrigger, kForeignSchema},
    {"DocumentInPlaceOfTheJournal", &documentInPlaceOfTheJournal, "-journal\" beside it, which is not SQLite's"},
    {"DocumentInPlaceOfTheLog", &documentInPlaceOfTheLog, "-wal\" beside it, which is not SQLite's"},
    {"LogWhoseHeaderDoesNotSumUp", &logWhoseHeaderDoesNotSumUp, "-wal\" beside it, which is not SQLite's"},
    {"PipeInPlaceOfTheJournal", &pipeInPlaceOfTheJournal, "-journal\" beside it, which is not a regular file"},
    {"JournalOfAnotherDatabaseBesideNoStore", &journalOfAnotherDatabaseBesideNoStore,
     "-journal\" beside it, but no store; move it away"},
    {"LogBesideAnEmptyFile", &logBesideAnEmptyFile, "-wal\" beside it, but no store; move it away"},
    {"StoreWithAView", &addView, kForeignSchema},
    {"StoreWithAnotherColumn", &addColumn, kForeignSchema},
    {"StoreWithAnotherTable", &addTable, kForeignSchema},
};

INSTANTIATE_TEST_SUITE_P(Files, HostRefusedFiles, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Breaks the count of the first page of the store's list of free pages (the pages a long
// text left when a short one replaced it), which nothing but a full check reads.
void damageTheFreeList(const HostFixture& fixture) {
    ASSERT_EQ(fixture.host({"set", "text446=" + std::string(9000, 'x')}).exitCode, 0);
    ASSERT_EQ(fixture.host({"set", "text446=short"}).exitCode, 0);
    // Read through SQLite, which also folds the log into the file.
    const std::size_t pageSize = std::stoul(runSql(fixture.store(), "PRAGMA page_size"));
    ASSERT_NE(runSql(fixture.store(), "PRAGMA freelist_count"), "0\n");
    std::fstream file(fixture.store(), std::ios::in | std::ios::out | std::ios::binary);
    constexpr std::streamoff kFirstFreeListPageAt = 32;
    unsigned char number[4] = {};
    file.seekg(kFirstFreeListPageAt);
    file.read(reinterpret_cast<char*>(number), sizeof number);
    const std::size_t trunk = std::size_t{number[0]} << 24 | std::size_t{number[1]} << 16 | number[2] << 8 | number[3];
    // The trunk page's second number counts the free pages it lists.
    file.seekp(static_cast<std::streamoff>((trunk - 1) * pageSize + 4));
    file << std::string(4, '\x7f');
}

TEST_F(HostStore, CheckReadsEveryPageWhereOpeningReadsWhatItsLookupsNeedAndChangesNothing) {
    damageTheFreeList(*this);
    const auto before = contentsOf(directory());
    for (const std::vector<std::string>& reading :
         {std::vector<std::string>{"show"}, {"get", "446"}, {"export"}, {"lifecycle"}})
        EXPECT_EQ(host(reading).exitCode, 0) << reading[0];
    const HostResult damaged = host({"check"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_THAT(damaged.err, HasSubstr('"' + store().string() + "\" is damaged (Main freelist: "));
    EXPECT_THAT(damaged.err, HasSubstr("a store is the files \"" + store().string() + "\", \"" + store().string() +
                                       "-wal\" and \"" + store().string() +
                                       "-shm\", kept, moved and removed together, and a backup is put in a store's "
                                       "place with \"cs2-host restore-backup BACKUP\""));
    EXPECT_EQ(contentsOf(directory()), before);
    runSql(store(), "VACUUM");
    const HostResult intact = host({"check"});
    EXPECT_EQ(intact.exitCode, 0) << intact.err;
    EXPECT_EQ(intact.out, "store \"" + store().string() + "\" is intact\n");
}

// Eight hosts started together, each writing a setting of its own.
class HostsAtOnce : public HostFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HostsAtOnce, AllSucceedAndEveryWriteLands) {
    const bool storeExists = GetParam();
    if (storeExists) makeStore();
    const std::vector<std::string> assignments{"text446=a",      "text447=b",    "flag485=on", "flag481=on",
                                               "449=saturation", "450=absolute", "text533=c",  "monochrome381=on"};
    std::vector<std::unique_ptr<HostProcess>> hosts;
    for (const std::string& assignment : assignments)
        hosts.push_back(std::make_unique<HostProcess>(
            std::vector<std::string>{"--store", store().string(), "set", assignment}, directory()));
    int made = 0;
    for (const auto& running : hosts) {
        const HostResult result = running->wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        made += result.err.find("made a new store") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(made, storeExists ? 0 : 1);
    const HostResult shown = host({"show"});
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '*'), 8) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(Stores, HostsAtOnce, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Existing" : "New"; });

}  // namespace
