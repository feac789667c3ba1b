// cs2-host backup and restore-backup as a person runs them: a backup taken while another host
// writes is an intact store of one moment, its history whole; restoring one puts back the
// settings and the history in one transaction, recorded, whatever writes beside it or kills
// it; a backup moved over a store beside its log is refused; bad files change nothing.
#include <gmock/gmock.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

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
using ::testing::HasSubstr;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The command text that a restore run as "restore-backup backup.db" leaves in the changes it
// records. Tests compare it whole, so it fits only restores given that relative name;
// expectIntactAndWhole tests for the "restore-backup " prefix instead.
constexpr const char* kRecordedAs = "restore-backup backup.db";

// Backups are judged by opening them as stores: hostOn takes a path, so the commands that read the
// fixture's own store also read a backup, and one set of checks serves both.
class HostBackup : public HostFixture {
protected:
    fs::path backup() const { return directory() / "backup.db"; }

    // cs2-host --store path arguments..., run in directory().
    HostResult hostOn(const fs::path& path, std::vector<std::string> arguments) const {
        // The option goes ahead of the subcommand's name. The vector is this function's own copy,
        // so the caller's arguments stay as they were.
        arguments.insert(arguments.begin(), {"--store", path.string()});
        return HostProcess(arguments, directory()).wait();
    }
    // Uses EXPECT because a function that returns a value cannot hold a googletest ASSERT; after a
    // failure the test goes on with the failed result. The arguments must not be empty, since the
    // failure message takes the first one.
    HostResult succeeded(const std::vector<std::string>& arguments) const {
        const HostResult result = host(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.err;
        return result;
    }
    // The history of the store at path, oldest first.
    std::vector<Json> historyOf(const fs::path& path) const {
        // The command prints one JSON object per line, newest first, and each is inserted at the
        // front: lines with ids 3, 2, 1 become 1, 2, 3. A line that is not JSON makes the parser
        // throw, which fails the test.
        const HostResult listed = hostOn(path, {"history", "--json"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<Json> changes;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) changes.insert(changes.begin(), Json::parse(line));
        return changes;
    }
    // The store at path passes the full check, and its history is whole: the ids grow, each
    // change of a setting starts from what its change before left (a restore's from what the
    // store held before it, and it puts the value the backup's history left), and each text
    // holds what its last change left.
    void expectIntactAndWhole(const fs::path& path) const {
        const HostResult checked = hostOn(path, {"check"});
        EXPECT_EQ(checked.exitCode, 0) << checked.err;
        // For each setting, the state its latest change so far left. The walk must go oldest
        // first, since each change is compared with this before it replaces it.
        std::map<std::string, Json> left;
        std::int64_t newest = 0;
        for (const Json& change : historyOf(path)) {
            // Strictly greater, so a repeated id fails, but gaps are allowed: a restore's changes
            // get ids above those of changes that are no longer in the history.
            EXPECT_GT(change["id"].get<std::int64_t>(), newest);
            newest = change["id"].get<std::int64_t>();
            const std::string name = change["name"];
            // The command can be null for a change recorded without one, and reading null as a
            // string would throw, so the type is tested first. Searching backwards from position 0
            // matches only at the start.
            const bool restores =
                change["command"].is_string() && change["command"].get<std::string>().rfind("restore-backup ", 0) == 0;
            // The first change of a setting has no predecessor in the history to be held against.
            if (left.count(name) != 0) {
                // Say the backup left "kept" and the store later held "later". The restore's
                // change goes from "later" to "kept" but follows the backup's history, whose last
                // state is "kept". So its after matches and its before does not, while for an
                // ordinary change it is the before that must match.
                EXPECT_EQ(restores ? change["after"] : change["before"], left[name]) << change;
            }
            left[name] = change["after"];
        }
        // Ties the history to the stored values, for settings whose names begin with "text" only:
        // their values are JSON strings that --value prints as they are, with a newline added.
        for (const auto& [name, after] : left)
            if (name.rfind("text", 0) == 0) {
                EXPECT_EQ(hostOn(path, {"get", name, "--value"}).out, after["value"].get<std::string>() + "\n");
            }
    }
};

// SQLite's header says, in bytes 18 and 19, how the file is kept: 1 with a rollback journal.
std::string keptWith(const fs::path& path) { return bytesOf(path).substr(18, 2); }
// A file in write-ahead mode has 2 in both bytes. With 1 the backup is complete as a single file
// and needs no log or index beside it, so it can be copied or moved alone.
const std::string kRollbackJournal("\x01\x01", 2);

// A writer thread and the backup loop run hosts against the same store at once; the checks on the
// finished backups wait until the writer has been joined.
TEST_F(HostBackup, TakenWhileAnotherHostWritesIsAnIntactStoreOfOneMomentWithItsWholeHistory) {
    makeStore();
    constexpr int kWrites = 40;
    // The only thing both threads touch while the writer runs, hence atomic. The results vector
    // belongs to the writer until the join and is read only after it.
    std::atomic<bool> writing{true};
    std::vector<HostResult> writes;
    std::thread writer([&] {
        for (int round = 1; round <= kWrites; ++round) {
            const std::string value = std::to_string(round);
            // Both texts carry the same round number and go in with one command, so a backup
            // holding a7 with b6 would show that it caught half a write.
            writes.push_back(host({"set", "--quiet", "text446=a" + value, "text447=b" + value}));
        }
        writing = false;
    });
    std::vector<fs::path> backups;
    // Goes on while the writer runs, and takes at least three backups even if the writer finishes
    // early.
    while (writing || backups.size() < 3) {
        // The name is built from the count before the new path is added, so the first is
        // backup-0.db and no backup replaces another.
        backups.push_back(directory() / ("backup-" + std::to_string(backups.size()) + ".db"));
        const HostResult made = host({"backup", backups.back().filename().string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(made.out,
                  "store \"" + store().string() + "\" backed up to \"" + backups.back().filename().string() + "\"\n");
    }
    writer.join();
    for (const HostResult& write : writes) EXPECT_EQ(write.exitCode, 0) << write.err;
    std::cout << "[ figures  ] " << backups.size() << " backups taken during " << kWrites << " writes\n";
    for (const fs::path& made : backups) {
        EXPECT_EQ(keptWith(made), kRollbackJournal);
        expectIntactAndWhole(made);
        // Written together, so backed up together.
        const std::string first = hostOn(made, {"get", "text446", "--value"}).out;
        // The output keeps its newline: "a7\n" without its first character is "7\n", so "b7\n" is
        // expected. A backup taken before the first write has both texts empty, and then a lone
        // newline is expected from each.
        EXPECT_EQ(hostOn(made, {"get", "text447", "--value"}).out, first == "\n" ? "\n" : "b" + first.substr(1));
    }
    std::vector<std::string> expected = kStoreFiles;
    for (const fs::path& made : backups) expected.push_back(made.filename().string());
    std::sort(expected.begin(), expected.end());
    // An exact list, so a temporary file or a journal left behind by a backup fails the test.
    EXPECT_EQ(filesIn(directory()), expected);
}

// Three settings are changed after the backup in two commands, so the restore has exactly three
// values to put back. flag485 is the same in both and must not be counted.
TEST_F(HostBackup, RestoredPutsBackTheSettingsAndHistoryAndRecordsEachChangeAsOneToTakeBack) {
    succeeded({"set", "text446=kept", "449=saturation", "flag485=on"});
    succeeded({"backup", "backup.db"});
    const std::string backupBytes = bytesOf(backup());
    const std::string backedUp = exported();
    const std::vector<Json> backedUpHistory = historyOf(store());
    succeeded({"set", "text446=later", "449=perceptual"});
    succeeded({"set", "monochrome381=on"});
    // The highest id given before the restore. The changes made after the backup leave the history
    // with the restore, yet their ids must not be used again.
    const std::int64_t newest = historyOf(store()).back()["id"];

    const HostResult restored = succeeded({"restore-backup", "backup.db"});
    EXPECT_EQ(restored.out, "store \"" + store().string() +
                                "\" restored from the backup \"backup.db\": 3 values changed, each recorded in the "
                                "history\n");
    EXPECT_EQ(exported(), backedUp);
    const std::vector<Json> history = historyOf(store());
    // The backup's changes come first, unaltered, followed by one for each of the three values put
    // back. The size is asserted because the comparison and the loop below index by it.
    ASSERT_EQ(history.size(), backedUpHistory.size() + 3);
    EXPECT_TRUE(std::equal(backedUpHistory.begin(), backedUpHistory.end(), history.begin()));
    for (auto change = history.begin() + static_cast<std::ptrdiff_t>(backedUpHistory.size()); change != history.end();
         ++change) {
        EXPECT_EQ((*change)["command"], kRecordedAs);
        EXPECT_GT((*change)["id"].get<std::int64_t>(), newest) << "an id is never given twice";
    }
    expectIntactAndWhole(store());
    // Restoring only reads the backup: its bytes are the same, and the file list below shows that
    // no log or index was left beside it.
    EXPECT_EQ(bytesOf(backup()), backupBytes);
    std::vector<std::string> expected = kStoreFiles;
    expected.insert(expected.begin(), "backup.db");
    EXPECT_EQ(filesIn(directory()), expected);

    // Takes back the restore's three changes, which returns the settings to what they were just
    // before it, not to what the backup held.
    succeeded({"undo", "3"});
    EXPECT_EQ(host({"get", "text446", "--value"}).out, "later\n");
    EXPECT_EQ(host({"get", "monochrome381", "--value"}).out, "on\n");
}

// A backup made by an earlier version of the program, of an older schema, is restored as the
// store it holds, and left as it was.
TEST_F(HostBackup, OfAnOlderSchemaIsRestoredAsTheStoreItHolds) {
    // The paths are relative, so the test must run from the directory that contains fuzz. The
    // first pass restores where no store exists yet, the second over the store the first one made.
    for (const char* older : {"fuzz/corpus/store_file/store-of-ours", "fuzz/corpus/store_file/store-of-version-2"}) {
        fs::copy_file(older, backup(), fs::copy_options::overwrite_existing);
        // Exported from the copy before the restore. The byte comparison below therefore also
        // shows that reading an older store does not upgrade it in place.
        const std::string held = hostOn(backup(), {"export"}).out;
        // Without this, a failed export would give an empty text, and two failures would compare
        // equal.
        ASSERT_FALSE(held.empty()) << older;
        succeeded({"restore-backup", "backup.db"});
        EXPECT_EQ(exported(), held) << older;
        EXPECT_EQ(bytesOf(backup()), bytesOf(older)) << older;
        expectIntactAndWhole(store());
    }
}

// A value the plug-in cannot show, as a store changed by other hands may hold, is backed up and
// restored as it is kept, row for row, and reported alike.
TEST_F(HostBackup, RestoresEachValueAsTheBackupKeepsItAlsoOneThatCannotBeShown) {
    makeStore();
    // 5000000000 is above 4294967295, the largest number 32 bits can hold. It is written with SQL,
    // past the host's own handling of values.
    constexpr const char* kBeyond32Bits = "UPDATE attributes SET number = 5000000000 WHERE id = 449";
    runSql(store(), kBeyond32Bits);
    succeeded({"backup", "backup.db"});
    const HostResult inBackup = hostOn(backup(), {"get", "449"});
    EXPECT_EQ(inBackup.exitCode, 3) << inBackup.err;
    // Puts an ordinary value in its place, so that the large number found afterwards can only have
    // come from the backup.
    succeeded({"set", "449=saturation"});
    succeeded({"restore-backup", "backup.db"});
    // Reads the row itself, because get refuses to show this value and could not tell whether the
    // number was kept or altered.
    EXPECT_EQ(runSql(store(), "SELECT kind, number FROM attributes WHERE id = 449"), "record|5000000000\n");
    const HostResult restored = host({"get", "449"});
    EXPECT_EQ(restored.exitCode, 3);
    EXPECT_EQ(restored.err, inBackup.err);
    // A value that cannot be shown is not damage: the full check still passes.
    EXPECT_EQ(host({"check"}).exitCode, 0);
}

// The writer changes only text447, which the restore also puts back, so the two contend for one
// setting. Both must succeed in every round, and the history then shows whether one landed inside
// the other.
TEST_F(HostBackup, AWriterAtTheSameTimeLandsBeforeTheRestoreOrAfterItNeverBetween) {
    succeeded({"set", "text446=backed", "text447=backed"});
    succeeded({"backup", "backup.db"});
    constexpr int kRounds = 4;
    constexpr int kWrites = 15;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<HostResult> writes;
        std::thread writer([&] {
            // The numbers run on across rounds: round 2, write 3 gives 2 * 15 + 3 = 33. No value
            // occurs twice, so each write is a real change.
            for (int write = 0; write < kWrites; ++write)
                writes.push_back(host({"set", "--quiet", "text447=" + std::to_string(round * kWrites + write)}));
        });
        // Starts the restore 0, 5, 10 and 15 ms after the writer, so that it meets the writes at
        // different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
        const HostResult restored = host({"restore-backup", "backup.db"});
        writer.join();
        EXPECT_EQ(restored.exitCode, 0) << restored.err;
        for (const HostResult& write : writes) EXPECT_EQ(write.exitCode, 0) << write.err;
    }
    expectIntactAndWhole(store());
    const std::vector<Json> history = historyOf(store());
    // Only some are asked for, not one per round: each restore puts the backup's history in place
    // of the store's, so the records of earlier restores go with it.
    EXPECT_GT(std::count_if(history.begin(), history.end(),
                            [](const Json& change) { return change["command"] == kRecordedAs; }),
              0);
}

// A restore killed with SIGKILL at a random moment leaves the store as it was before or as
// the backup holds it, intact, with the history of one or the other; never a mix.
TEST_F(HostBackup, KilledAtRandomMomentsLeavesTheOldStoreOrTheRestoredOne) {
    // Long texts, so that the restore's transaction has much to write and kills land inside it.
    for (const char* text : {"text446=", "text447=", "text533=", "text532=", "text744=", "text743="})
        succeeded({"set", "--quiet", text + std::string(100000, 'b')});
    succeeded({"set", "449=saturation"});
    succeeded({"backup", "backup.db"});
    // Makes the store differ from the backup, so that the two permitted outcomes can be told
    // apart.
    succeeded({"set", "--quiet", "text446=old", "449=perceptual"});
    const std::string old = exported();
    const std::vector<Json> oldHistory = historyOf(store());
    const fs::path kept = directory() / "kept";
    fs::create_directory(kept);
    // Copied while no host is running, and all files together: the database file without its log
    // could lack the latest changes.
    for (const std::string& name : kStoreFiles) fs::copy_file(directory() / name, kept / name);
    const auto putBack = [&] {
        for (const std::string& name : kStoreFiles)
            fs::copy_file(kept / name, directory() / name, fs::copy_options::overwrite_existing);
    };

    // One restore left to finish gives both the state a completed restore must match and the time
    // span to aim the kills at.
    const auto began = std::chrono::steady_clock::now();
    succeeded({"restore-backup", "backup.db"});
    const auto lasted = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    const std::string restored = exported();
    // If both states were equal, the either-or check after each kill would prove nothing.
    ASSERT_NE(restored, old);
    const std::vector<Json> restoredHistory = historyOf(store());

    constexpr int kKills = 30;
    std::mt19937 random(std::random_device{}());
    // Half as long again as the measured run: if that took 40 ms, kills fall between 0 and 60 ms,
    // some before the restore has begun its work and some after it has ended. The seed differs
    // from run to run, so a failing moment is not repeated exactly.
    std::uniform_int_distribution<long> moment(0, lasted.count() * 3 / 2);
    int stayed = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        putBack();
        HostProcess restoring({"--store", store().string(), "restore-backup", "backup.db"}, directory());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        restoring.signal(SIGKILL);
        // The process must be gone before the store is opened. Its result is not examined, since
        // it may have been killed or have finished first.
        restoring.wait();
        expectIntactAndWhole(store());
        const std::string now = exported();
        EXPECT_TRUE(now == old || now == restored) << "kill " << kill;
        const std::vector<Json> history = historyOf(store());
        if (now == old) {
            ++stayed;
            EXPECT_EQ(history, oldHistory) << "kill " << kill;
            continue;
        }
        // The backup's history and the restore's changes, all of them, as an unkilled restore
        // leaves them (the restore's own times and process aside).
        ASSERT_EQ(history.size(), restoredHistory.size()) << "kill " << kill;
        for (std::size_t at = 0; at < history.size(); ++at)
            for (const char* part : {"id", "name", "before", "after", "command"})
                EXPECT_EQ(history[at][part], restoredHistory[at][part]) << "kill " << kill << ", change " << at;
    }
    std::cout << "[ figures  ] " << kKills << " kills within " << lasted.count() * 3 / 2 << " us: " << stayed
              << " left the old store, " << kKills - stayed << " the restored one\n";
}

// After the rename the database file is the backup's, while the log and index beside it still
// belong to the store it replaced. Reading them together would mix two stores.
TEST_F(HostBackup, MovedOverTheStoreBesideItsLogIsRefusedAndEveryFileLeftAsItWas) {
    succeeded({"set", "text446=backed"});
    succeeded({"backup", "backup.db"});
    succeeded({"set", "text446=newer"});
    fs::rename(backup(), store());
    // Taken after the rename, so it is the mismatched set of files that every refused command,
    // reading or writing, must leave alone.
    const auto before = contentsOf(directory());
    const std::string log = store().string() + "-wal";
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"show"}, {"get", "text446"}, {"set", "text446=x"}, {"check"}, {"history"}, {"backup", "again.db"}}) {
        const HostResult refused = host(command);
        EXPECT_EQ(refused.exitCode, 1) << command.front();
        EXPECT_THAT(refused.err, HasSubstr('"' + log + "\" beside it, which holds changes written for another file"))
            << command.front();
        EXPECT_THAT(refused.err, HasSubstr("-shm\", kept, moved and removed together, and a backup is put in a "
                                           "store's place with \"cs2-host restore-backup BACKUP\""));
    }
    EXPECT_EQ(contentsOf(directory()), before);
    // As the message says: without the log, the file is the backup's store.
    fs::remove(log);
    // The index describes the removed log, so it goes too.
    fs::remove(store().string() + "-shm");
    EXPECT_EQ(host({"get", "text446", "--value"}).out, "backed\n");
}

TEST_F(HostBackup, ReplacesABackupAndWithForceAnotherFileButNeverAStore) {
    makeStore();
    succeeded({"backup", "backup.db"});
    succeeded({"set", "text446=second"});
    // A file that is already a backup is replaced without --force; the text read from it next
    // shows the new content.
    succeeded({"backup", "backup.db"});
    EXPECT_EQ(hostOn(backup(), {"get", "text446", "--value"}).out, "second\n");
    { std::ofstream(directory() / "notes.txt") << "notes\n"; }
    succeeded({"backup", "notes.txt", "--force"});
    EXPECT_EQ(keptWith(directory() / "notes.txt"), kRollbackJournal);
    // Setting a value creates other.db as a store in its own right, which --force must not
    // override.
    ASSERT_EQ(hostOn(directory() / "other.db", {"set", "text446=other"}).exitCode, 0);
    const auto before = contentsOf(directory());
    const HostResult refused = host({"backup", "other.db", "--force"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("\"./other.db\" is a settings store; backup never replaces a store"));
    EXPECT_EQ(contentsOf(directory()), before);
}

// Overwrites the start of the first page of the attributes of the store at path (a backup, or a
// store with all of it in its file).
void damageTheAttributes(const fs::path& path) {
    // The root page of the table's tree, read from the schema because its place depends on how the
    // file was built. The number parser stops at the newline after the digits.
    const int page = std::stoi(runSql(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'attributes'"));
    const int pageSize = std::stoi(runSql(path, "PRAGMA page_size"));
    // Opening for both reading and writing keeps the existing content; for writing alone it would
    // empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1: page 5 of 4096 bytes starts at 4 * 4096 = 16384. The cast comes
    // before the multiplication, so that is done in the wider type.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    // Covers the page's header, whose first byte gives the kind of page. 0xff is no valid kind, so
    // SQLite reports the file as corrupt when it reads the table.
    file << std::string(64, '\xff');
}

TEST_F(HostBackup, ADamagedStoreSaysWhichFilesGoTogetherAndHowABackupIsRestored) {
    succeeded({"set", "text446=kept"});
    succeeded({"backup", "backup.db"});
    damageTheAttributes(backup());
    // One command that merely reads and one that looks for damage must give the same advice. The
    // reason inside the parentheses is left open.
    for (const char* command : {"show", "check"}) {
        const HostResult refused = hostOn(backup(), {command});
        EXPECT_EQ(refused.exitCode, 1) << command;
        EXPECT_THAT(refused.err, HasSubstr("\"" + backup().string() + "\" is damaged (")) << command;
        EXPECT_THAT(refused.err, HasSubstr("; a store is the files \"" + backup().string() + "\", \"" +
                                           backup().string() + "-wal\" and \"" + backup().string() +
                                           "-shm\", kept, moved and removed together, and a backup is put in a "
                                           "store's place with \"cs2-host restore-backup BACKUP\""))
            << command;
    }
}

// Bad input: a clear message, a non-zero exit, and every file as it was.
struct BadInput {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    // A part of what is expected on standard error, not the whole of it.
    const char* message;
};

// googletest finds this through the argument's namespace and prints the case's name in place of
// the structure's raw bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class HostBackupBadInput : public HostBackup, public ::testing::WithParamInterface<BadInput> {};

// The files named here are made by the test before it runs the command, except none.db and the
// directory none, which must be absent. A new case that needs another file has to have it made
// there.
const BadInput kBadInputs[] = {
    {"RestoreOfNoFile", {"restore-backup", "none.db"}, 1, "backup \"none.db\" does not exist; nothing was restored"},
    {"RestoreOfATextFile",
     {"restore-backup", "notes.txt"},
     1,
     "backup \"notes.txt\" is not a settings store: it is not an SQLite database"},
    {"RestoreOfAnotherProgramsDatabase",
     {"restore-backup", "jobs.db"},
     1,
     "backup \"jobs.db\" is not a settings store: it is an SQLite database of another program"},
    {"RestoreOfADirectory",
     {"restore-backup", "folder"},
     1,
     "backup \"folder\" is not a settings store: it is not a regular file"},
    {"RestoreOfTheStoreItself", {"restore-backup", "settings.db"}, 1, "backup \"settings.db\" is the store itself"},
    {"RestoreOfADamagedBackup", {"restore-backup", "damaged.db"}, 1, "backup \"damaged.db\" is damaged ("},
    {"RestoreWithoutAFile", {"restore-backup"}, 2, "FILE"},
    {"BackupToAFullDevice", {"backup", "/dev/full"}, 2, "\"/dev/full\" is not a regular file"},
    {"BackupToADirectory", {"backup", "folder"}, 2, "\"./folder\" is not a regular file"},
    {"BackupOverTheStoresLog", {"backup", "settings.db-wal"}, 2, "backup never writes there"},
    {"BackupOverAnotherFile", {"backup", "notes.txt"}, 2, "exists and is not a backup; backup --force replaces it"},
    {"BackupBesideALog",
     {"backup", "stale.db"},
     2,
     "\"./stale.db\" has \"./stale.db-wal\" beside it, which SQLite would read with it; move that away first"},
    {"BackupIntoNoDirectory", {"backup", "none/backup.db"}, 1, "cannot write \"none/backup.db\""},
    {"BackupWithoutAFile", {"backup"}, 2, "FILE"},
};

TEST_P(HostBackupBadInput, GetsAClearMessageAndChangesNothing) {
    succeeded({"set", "text446=kept"});
    { std::ofstream(directory() / "notes.txt") << "notes\n"; }
    { std::ofstream(directory() / "jobs.db"); }
    // A table of its own makes this a valid SQLite database that is not a settings store, unlike
    // notes.txt, which is no database at all.
    runSql(directory() / "jobs.db", "CREATE TABLE jobs (name TEXT)");
    fs::create_directory(directory() / "folder");
    { std::ofstream(directory() / "stale.db-wal") << "a log left behind\n"; }
    succeeded({"backup", "damaged.db"});
    damageTheAttributes(directory() / "damaged.db");
    // Taken once all the files are in place. Each case gets the full set, so a command that
    // touches a file other than its own argument is noticed too.
    const auto before = contentsOf(directory());
    const HostResult refused = host(GetParam().arguments);
    EXPECT_EQ(refused.exitCode, GetParam().exitCode) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr(GetParam().message));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(contentsOf(directory()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostBackupBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture starts without a store. The empty listing shows that the refused backup created
// neither the store it was to read nor the file it was to write.
TEST_F(HostBackup, OfNoStoreMakesNothing) {
    const HostResult refused = host({"backup", "backup.db"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("does not exist yet"));
    EXPECT_EQ(filesIn(directory()), std::vector<std::string>{});
}

}  // namespace
