// Files of another user in a directory both may write (sticky, 1777): a backup others cannot
// open, no store made in or beside another user's file, and no journal, log or index of
// another owner taken for a store's own. Run as root, the other user as nobody.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "HostFixture.h"

namespace {

using cs2hosttest::bytesOf;
using cs2hosttest::contentsOf;
using cs2hosttest::HostFixture;
using cs2hosttest::HostOptions;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::kNobody;
using ::testing::AllOf;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr const char* kNobodyNamed = "user nobody (uid 65534)";
constexpr const char* kRootNamed = "user root (uid 0)";

// Whether work, run in a process of the user nobody in none of the test's groups (an
// "other" to the test's files), says it succeeded.
bool asOther(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool opens(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor >= 0) ::close(descriptor);
    return descriptor >= 0;
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

uid_t ownerOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

class HostOwners : public HostFixture {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a second user";
        fs::permissions(directory(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        fs::create_directory(shared());
        fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
    }

    fs::path shared() const { return directory() / "shared"; }
    fs::path sharedStore() const { return shared() / "s.db"; }

    // cs2-host on the store in the shared directory, as root or as nobody.
    HostResult hostOnShared(const std::vector<std::string>& arguments, bool asNobody = false) const {
        std::vector<std::string> all{"--store", "s.db"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        HostOptions options;
        options.asNobody = asNobody;
        return HostProcess(all, shared(), options).wait();
    }
};

// How a backup is made: under which umask, over an earlier backup of which mode (0: none).
struct BackupCase {
    mode_t umask;
    mode_t earlier;
    mode_t expected;
};

void PrintTo(const BackupCase& row, std::ostream* out) {
    *out << "umask " << std::oct << row.umask << " over " << row.earlier;
}

class HostOwnersBackup : public HostOwners, public ::testing::WithParamInterface<BackupCase> {};

// A backup holds every setting and the whole history: others get no permission on it,
// whatever the umask, as on a store, and cannot rewrite it for the owner to restore.
TEST_P(HostOwnersBackup, GivesOthersNoPermission) {
    const BackupCase& row = GetParam();
    ASSERT_EQ(hostOnShared({"set", "449=relative"}).exitCode, 0);
    const fs::path backup = shared() / "b.db";
    if (row.earlier != 0) {
        ASSERT_EQ(hostOnShared({"backup", "b.db"}).exitCode, 0);
        fs::permissions(backup, static_cast<fs::perms>(row.earlier));
    }
    const mode_t before = ::umask(row.umask);
    const HostResult made = hostOnShared({"backup", "b.db"});
    ::umask(before);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(modeOf(backup), row.expected) << std::oct << modeOf(backup);
    EXPECT_FALSE(asOther([&] { return opens(backup, O_RDONLY) || opens(backup, O_WRONLY); }));
}

INSTANTIATE_TEST_SUITE_P(Modes, HostOwnersBackup,
                         ::testing::Values(BackupCase{0000, 0, 0660}, BackupCase{0022, 0, 0640},
                                           BackupCase{0022, 0666, 0660}));

// An export holds no history, and keeps the mode a new file gets.
TEST_F(HostOwners, ExportKeepsTheUsualMode) {
    ASSERT_EQ(hostOnShared({"set", "449=relative"}).exitCode, 0);
    ASSERT_EQ(hostOnShared({"export", "e.json"}).exitCode, 0);
    EXPECT_EQ(modeOf(shared() / "e.json"), 0644u);
}

class HostOwnersPlanted : public HostOwners, public ::testing::WithParamInterface<const char*> {};

// Root, as another user, leaves an empty file, readable and writable by all, under one of the
// store's names; nobody's set must neither make its store in that file nor beside it.
TEST_P(HostOwnersPlanted, NoStoreIsMadeInOrBesideIt) {
    const fs::path planted = shared() / GetParam();
    std::ofstream{planted};
    fs::permissions(planted, static_cast<fs::perms>(0666));
    const auto before = contentsOf(shared());
    const HostResult result = hostOnShared({"set", "449=relative"}, true);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_THAT(result.err, AllOf(HasSubstr("\"s.db\" cannot be made"), HasSubstr(kRootNamed)));
    if (planted != sharedStore()) {
        EXPECT_THAT(result.err, HasSubstr('"' + std::string(GetParam()) + "\", which"));
    }
    EXPECT_TRUE(contentsOf(shared()) == before) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(Names, HostOwnersPlanted, ::testing::Values("s.db", "s.db-journal", "s.db-wal", "s.db-shm"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

// Root may make a store in another user's empty file: SQLite gives the log and its index the
// file's owner, whose own commands then read and write it.
TEST_F(HostOwners, RootMakesAStoreInAnotherUsersFileAsTheirs) {
    ASSERT_TRUE(asOther([&] { return std::ofstream(sharedStore()).good(); }));
    const HostResult made = hostOnShared({"set", "449=relative"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(ownerOf(sharedStore().string() + suffix), kNobody);
    const HostResult theirs = hostOnShared({"set", "450=perceptual"}, true);
    EXPECT_EQ(theirs.exitCode, 0) << theirs.err;
}

// A rollback journal of nobody's own store, cut short, as SQLite would roll it back.
std::string hotJournalOfAnotherStore(const HostFixture& fixture) {
    const fs::path other = fixture.directory() / "other.db";
    EXPECT_EQ(HostProcess({"--store", other.string(), "reset", "--all"}, fixture.directory()).wait().exitCode, 0);
    cs2hosttest::runSql(other, "PRAGMA journal_mode = DELETE");
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open_v2(other.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database,
                           "PRAGMA cache_size = 1; BEGIN; UPDATE attributes SET text = 'theirs' WHERE id = 446; "
                           "CREATE TABLE spill (x); INSERT INTO spill SELECT randomblob(3000) FROM "
                           "(WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) "
                           "SELECT i FROM r)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string journal = bytesOf(other.string() + "-journal");
    sqlite3_close(database);
    return journal;
}

// Folds the store's log into its file and empties the log, which stays beside it.
void emptyTheLog(const fs::path& store) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(database, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
    ASSERT_EQ(fs::file_size(store.string() + "-wal"), 0u);
}

class HostOwnersJournal : public HostOwners, public ::testing::WithParamInterface<bool> {};

// nobody puts a journal of its own beside root's store, whose log holds frames or none:
// every command refuses it by its owner, rolls nothing back and writes nothing.
TEST_P(HostOwnersJournal, PlantedByAnotherUserIsRefused) {
    ASSERT_EQ(hostOnShared({"set", "449=relative"}).exitCode, 0);
    if (!GetParam()) emptyTheLog(sharedStore());
    const std::string journal = hotJournalOfAnotherStore(*this);
    const fs::path planted = sharedStore().string() + "-journal";
    ASSERT_TRUE(asOther([&] { return (std::ofstream(planted, std::ios::binary) << journal).good(); }));
    const auto before = contentsOf(shared());
    for (const auto& command : {std::vector<std::string>{"set", "449=perceptual"}, {"get", "449"}, {"show"}}) {
        const HostResult result = hostOnShared(command);
        EXPECT_NE(result.exitCode, 0) << command[0];
        EXPECT_THAT(result.err,
                    AllOf(HasSubstr("\"s.db-journal\" beside it, which belongs to " + std::string(kNobodyNamed)),
                          HasSubstr("move it away")))
            << command[0];
    }
    EXPECT_TRUE(contentsOf(shared()) == before) << "something was written or rolled back";
    fs::remove(planted);
    EXPECT_THAT(hostOnShared({"get", "449", "--value"}).out, HasSubstr("relative"));
}

INSTANTIATE_TEST_SUITE_P(Logs, HostOwnersJournal, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LogWithFrames" : "EmptyLog"; });

// A store kept with a rollback journal (a backup) has no log beside it, so another user may
// put an empty one there, with its index, for the next writer to fill: refused, nothing written.
// A member of a group that may write the store makes its log and index where they are missing:
// they are the store's own, for its owner too. The folder gives what is made in it its group,
// as a shared store's folder does.
TEST_F(HostOwners, ALogAGroupWriterMadeIsTheStoresOwn) {
    fs::permissions(shared(), fs::perms::set_gid, fs::perm_options::add);
    ASSERT_EQ(hostOnShared({"set", "text446=the owner's"}).exitCode, 0);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::permissions(sharedStore().string() + suffix, fs::perms::group_write, fs::perm_options::add);
    // Folded into the file first (a checkpoint of the log), then taken away.
    ASSERT_EQ(cs2hosttest::runSql(sharedStore(), "PRAGMA wal_checkpoint(TRUNCATE)").find("0|0|0"), 0u);
    fs::remove(sharedStore().string() + "-wal");
    fs::remove(sharedStore().string() + "-shm");
    const HostResult member = hostOnShared({"set", "text447=a member's"}, true);
    ASSERT_EQ(member.exitCode, 0) << member.err;
    ASSERT_EQ(ownerOf(sharedStore().string() + "-wal"), cs2hosttest::kNobody);
    const HostResult owner = hostOnShared({"get", "text447", "--value"});
    EXPECT_EQ(owner.exitCode, 0) << owner.err;
    EXPECT_EQ(owner.out, "a member's\n");
}

TEST_F(HostOwners, LogPlantedBesideAStoreKeptWithAJournalIsRefused) {
    ASSERT_EQ(hostOnShared({"set", "449=relative"}).exitCode, 0);
    ASSERT_EQ(hostOnShared({"backup", "b.db"}).exitCode, 0);
    const fs::path backup = shared() / "b.db";
    ASSERT_TRUE(asOther([&] {
        return std::ofstream(backup.string() + "-wal").good() && std::ofstream(backup.string() + "-shm").good();
    }));
    const auto before = contentsOf(shared());
    for (const auto& command : {std::vector<std::string>{"set", "449=perceptual"}, {"show"}}) {
        std::vector<std::string> arguments{"--store", "b.db"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const HostResult result = HostProcess(arguments, shared()).wait();
        EXPECT_NE(result.exitCode, 0) << command[0];
        EXPECT_THAT(result.err, HasSubstr("\"b.db-wal\" beside it, which belongs to " + std::string(kNobodyNamed)))
            << command[0];
    }
    EXPECT_TRUE(contentsOf(shared()) == before) << "something was written";
}

}  // namespace
