// A store shared between users: who may open a new store's files, what a user who may not
// is told, a reader in the store's group whose lock keeps the owner waiting (and is named),
// and a store on a file system mounted read-only. Run as root, the others as the user nobody.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "HostFixture.h"

namespace {

using cs2hosttest::bytesOf;
using cs2hosttest::contentsOf;
using cs2hosttest::filesIn;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using cs2hosttest::kNobody;
using cs2hosttest::kStoreFiles;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

constexpr const char* kNeedsRoot = "needs root, to run a second user";

// The log's write lock and the flag that tells SQLite another program has the index open,
// as byte offsets in the index (-shm).
constexpr off_t kWriteLock = 120;
constexpr off_t kIndexInUse = 128;

// A process of the user nobody, in the group of the test's files, holding a read lock on
// each of bytes of file as long as it lives or until released: a reader in the store's
// group who locks its index.
class LockHolder {
public:
    LockHolder(const fs::path& file, std::vector<off_t> bytes) {
        int held[2];
        int release[2];
        if (::pipe2(held, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        mPid = ::fork();
        if (mPid == 0) {
            ::close(held[0]);
            ::close(release[1]);
            const gid_t group = ::getegid();
            if (::setgroups(1, &group) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
            const int index = ::open(file.c_str(), O_RDONLY);
            for (const off_t byte : bytes) {
                struct flock lock {};
                lock.l_type = F_RDLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = byte;
                lock.l_len = 1;
                if (::fcntl(index, F_SETLK, &lock) != 0) ::_exit(2);
            }
            char done = 1;
            if (::write(held[1], &done, 1) != 1) ::_exit(3);
            // Until released, or until the test has gone.
            while (::read(release[0], &done, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        mRelease = release[1];
        char done = 0;
        mHolding = ::read(held[0], &done, 1) == 1;
        ::close(held[0]);
    }
    ~LockHolder() {
        release();
        ::waitpid(mPid, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return mHolding; }
    pid_t pid() const { return mPid; }
    void release() {
        if (mRelease >= 0) ::close(mRelease);
        mRelease = -1;
    }

private:
    pid_t mPid = -1;
    int mRelease = -1;
    bool mHolding = false;
};

class HostSharing : public HostFixture {
protected:
    fs::path index() const { return store().string() + "-shm"; }
    // The store's group may look into its directory, as it must to read the store.
    void openToTheGroup() const {
        fs::permissions(directory(), fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    }

    // cs2-host arguments on the store, as `program arguments...` runs it (setpriv, unshare).
    std::vector<std::string> hostAfter(std::vector<std::string> before,
                                       const std::vector<std::string>& arguments) const {
        before.insert(before.end(), {HostProcess::besideTests(CS2_HOST_FILE).string(), "--store", store().string()});
        before.insert(before.end(), arguments.begin(), arguments.end());
        return before;
    }

    // cs2-host run as the user nobody in no group of the store's: one of the others.
    HostResult asStranger(const std::vector<std::string>& arguments) const {
        const std::string id = std::to_string(kNobody);
        return HostProcess("setpriv", hostAfter({"--reuid=" + id, "--regid=" + id, "--clear-groups"}, arguments),
                           directory())
            .wait();
    }
};

std::string modeOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return "missing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return mode;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whatever the umask gives others, a new store, its log and its index are for its owner and
// group alone: 0660 at most.
TEST_F(HostSharing, ANewStoreOpensToItsOwnerAndGroupOnlyWhateverTheUmask) {
    const struct {
        mode_t umask;
        const char* mode;
    } cases[] = {{0, "0660"}, {002, "0660"}, {022, "0640"}, {027, "0640"}, {077, "0600"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mode);
        fs::remove_all(directory());
        fs::create_directory(directory());
        const mode_t before = ::umask(row.umask);
        const HostResult made = host({"set", "449=saturation"});
        ::umask(before);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        ASSERT_EQ(filesIn(directory()), kStoreFiles);
        for (const std::string& file : kStoreFiles) EXPECT_EQ(modeOf(directory() / file), row.mode) << file;
    }
}

// One of the others is refused, with the file, the permission and its owner named, and the
// store left as it was; so is a user who may read the store but not its log or its index.
TEST_F(HostSharing, AUserWhoMayNotOpenAFileOfTheStoreIsToldWhichAndWhoseItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    fs::permissions(directory(), fs::perms::all);
    const struct {
        std::vector<std::string> readable;  // what others are let read
        const char* unreadable;             // the first file they may not
        const char* named;
    } cases[] = {{{}, "settings.db", "the store"},
                 {{"settings.db"}, "settings.db-wal", "its log"},
                 {{"settings.db", "settings.db-wal"}, "settings.db-shm", "its log's index"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.unreadable);
        for (const std::string& file : row.readable)
            fs::permissions(directory() / file, fs::perms::others_read, fs::perm_options::add);
        const auto before = contentsOf(directory());
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"get", "449"}, {"set", "449=relative"}}) {
            const HostResult refused = asStranger(command);
            EXPECT_EQ(refused.exitCode, 1) << command[0];
            EXPECT_THAT(refused.err, AllOf(HasSubstr("needs read"),
                                           HasSubstr("permission on \"" + (directory() / row.unreadable).string() +
                                                     "\" (" + row.named + "), which belongs to user root (uid 0)"),
                                           HasSubstr("runs as user nobody")))
                << command[0];
            EXPECT_EQ(contentsOf(directory()), before) << command[0];
        }
    }
}

// A user who may not make a store where it is asked for is told what the directory lacks.
TEST_F(HostSharing, ANewStoreWhereTheUserMayNotMakeOneNamesTheDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const struct {
        fs::perms perms;
        const char* lacking;
    } cases[] = {{fs::perms::owner_all, "search"},
                 {fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, "write"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.lacking);
        fs::permissions(directory(), row.perms);
        const HostResult refused = asStranger({"set", "449=saturation"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.err, HasSubstr("this needs " + std::string(row.lacking) + " permission on \"" +
                                           directory().string() + "\" (its directory), which belongs to user root"));
        EXPECT_EQ(filesIn(directory()), std::vector<std::string>{});
    }
}

// A reader of the store's group locks the log's index and keeps the owner's write waiting:
// within the wait the owner is told which process of which user holds the lock, and once
// that lets go the write goes on. Holding the write lock alone makes the owner rebuild the
// index, which SQLite waits for on its own; with the index marked in use, it waits in the
// busy handler.
TEST_F(HostSharing, AWriterKeptWaitingByAReaderSaysWhoHoldsTheLockWhileItWaits) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const struct {
        const char* name;
        std::vector<off_t> bytes;
    } cases[] = {{"the write lock", {kWriteLock}}, {"the write lock and the index in use", {kWriteLock, kIndexInUse}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
        openToTheGroup();
        LockHolder holder(index(), row.bytes);
        ASSERT_TRUE(holder.holding());
        const fs::path said = directory() / "said";
        HostProcess writer("sh", hostAfter({"-c", "exec \"$@\" 2>\"$0\"", said.string()}, {"set", "449=perceptual"}),
                           directory());
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (textOf(said).find("waiting for") == std::string::npos && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string told = textOf(said);
        holder.release();
        const HostResult written = writer.wait();
        EXPECT_THAT(
            told, AllOf(HasSubstr("is locked by another program; waiting for process " + std::to_string(holder.pid())),
                        HasSubstr("of user nobody (uid 65534), which holds the log's write lock")));
        EXPECT_EQ(written.exitCode, 0) << textOf(said);
        EXPECT_THAT(host({"get", "449", "--value"}).out, HasSubstr("perceptual"));
        fs::remove(said);
    }
}

// A lock held for longer than the writer waits: the failure names the holder, not a pragma,
// and the store and its log are left as they were.
TEST_F(HostSharing, AWriteThatGivesUpOnALockNamesItsHolder) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
    const std::string store = bytesOf(this->store()), log = bytesOf(this->store().string() + "-wal");
    openToTheGroup();
    LockHolder holder(index(), {kWriteLock});
    ASSERT_TRUE(holder.holding());
    const HostResult refused = host({"set", "449=perceptual"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, AllOf(HasSubstr("is locked by another program: process " + std::to_string(holder.pid())),
                                   HasSubstr("of user nobody (uid 65534), which holds the log's write lock"),
                                   Not(HasSubstr("PRAGMA")), Not(HasSubstr("locking protocol"))));
    EXPECT_EQ(bytesOf(this->store()), store);
    EXPECT_EQ(bytesOf(this->store().string() + "-wal"), log);
}

// A store on a file system mounted read-only, made so in a mount namespace of the host's own:
// a write says so, and neither changes a store there nor makes one.
TEST_F(HostSharing, AWriteOnAReadOnlyMountSaysTheFileSystemIsMountedReadOnly) {
    const std::vector<std::string> readOnly{"-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                                            directory().string()};
    if (HostProcess("unshare", {"-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\"", directory().string()},
                    directory())
            .wait()
            .exitCode != 0)
        GTEST_SKIP() << "cannot mount here (unshare -m and mount --bind need root and a system that lets them)";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a store there" : "none there");
        if (existing) {
            ASSERT_EQ(host({"set", "449=saturation"}).exitCode, 0);
        }
        const auto before = contentsOf(directory());
        const HostResult refused =
            HostProcess("unshare", hostAfter(readOnly, {"set", "449=relative"}), directory()).wait();
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.err, HasSubstr("the file system is mounted read-only"));
        EXPECT_EQ(contentsOf(directory()), before);
    }
}

}  // namespace
