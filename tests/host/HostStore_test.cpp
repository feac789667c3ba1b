// cs2-host against store files as people meet them: values put straight into the file,
// files that are not stores, damaged stores, several hosts at once.
#include <gmock/gmock.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "HostFixture.h"

namespace {

using cs2hosttest::bytesOf;
using cs2hosttest::filesIn;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::runSql;
using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

constexpr const char* kAttributes = "SELECT node, id, kind, text, number, type_code FROM attributes ORDER BY node, id";

class HostStore : public HostFixture {};

TEST_F(HostStore, KeepsEachRecordWholeInTheFile) {
    ASSERT_EQ(host({"set", "449=saturation", "monochrome381=on", "flag485=on", "text446=sRGB"}).exitCode, 0);
    EXPECT_EQ(runSql(store(),
                     "SELECT id, kind, text, number, type_code FROM attributes "
                     "WHERE id IN (449, 381, 485, 446) ORDER BY id"),
              "381|record|COLORMODE_MONOCHROME|1|99\n446|text|sRGB|NULL|NULL\n"
              "449|record|INTENT_SATURATION|4|94\n485|flag|NULL|1|NULL\n");
    EXPECT_EQ(runSql(store(), "PRAGMA journal_mode"), "delete\n");
    EXPECT_EQ(filesIn(directory()), std::vector<std::string>{"settings.db"}) << "files left beside the store";
    EXPECT_EQ(runSql(store(), "PRAGMA user_version"), "1\n");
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

// Every file of the directory with its bytes: the store, and any journal or log beside it.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& directory) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : filesIn(directory)) contents[name] = bytesOf(directory / name);
    return contents;
}

TEST_P(HostRefusedFiles, ExitOneAndLeaveTheFileByteForByteAsItWas) {
    GetParam().make(*this, store());
    const auto before = contentsOf(directory());
    for (const std::vector<std::string>& command : {std::vector<std::string>{"show"},
                                                    {"get", "449"},
                                                    {"export"},
                                                    {"set", "flag485=on"},
                                                    {"reset", "--all"},
                                                    {"lifecycle"}}) {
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
    runSql(path, "PRAGMA user_version = 2");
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
    runSqlKeepingLog(path, "PRAGMA user_version = 2");
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
}

// A program killed half way through a transaction leaves its rollback journal: kept
// here by copying the file and its journal while the transaction is open.
void writeOtherDatabaseWithPendingJournal(const HostFixture& fixture, const std::filesystem::path& path) {
    const std::filesystem::path original = fixture.directory() / "original.db";
    writeOtherDatabase(fixture, original);
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(original.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database,
                           "PRAGMA cache_size = 1; BEGIN; UPDATE jobs SET name = 'b'; "
                           "INSERT INTO jobs (name) SELECT randomblob(3000) FROM jobs, jobs, jobs, jobs, jobs",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::filesystem::copy_file(original, path);
    std::filesystem::copy_file(original.string() + "-journal", path.string() + "-journal");
    sqlite3_close(database);
    std::filesystem::remove(original);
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
    {"StoreOfALaterSchema", &writeLaterSchema, "has schema version 2; this program reads version 1"},
    {"StoreOfALaterSchemaInItsLog", &writeLaterSchemaInItsLog, "has schema version 2; this program reads version 1"},
    {"DamagedStore", &damage, "is damaged"},
    {"StoreWithATrigger", &addTrigger, kForeignSchema},
    {"StoreWithAView", &addView, kForeignSchema},
    {"StoreWithAnotherColumn", &addColumn, kForeignSchema},
    {"StoreWithAnotherTable", &addTable, kForeignSchema},
};

INSTANTIATE_TEST_SUITE_P(Files, HostRefusedFiles, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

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
