// The store's notice while a writer waits for another program's lock (the sqlite3 program's):
// it names the process that holds the lock the writer waits for, not one that merely reads
// meanwhile, and the write goes on once the lock is let go.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "persist/PersistControl.h"
#include "support/ScratchDirectory.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::setStoreNotice;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreTransaction;
using ::testing::HasSubstr;
using ::testing::Not;

std::mutex gNoticesMutex;
std::vector<std::string> gNotices;

void keepNotice(const std::string& line) {
    const std::lock_guard<std::mutex> lock(gNoticesMutex);
    gNotices.push_back(line);
}

std::vector<std::string> notices() {
    const std::lock_guard<std::mutex> lock(gNoticesMutex);
    return gNotices;
}

// The sqlite3 program with a connection to the store at path that has run sql and keeps its
// transaction open until released (its input closed).
class OtherConnection {
public:
    OtherConnection(const std::string& path, const std::string& sql) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::string program = "sqlite3";
        std::string file = path;
        char* argv[] = {program.data(), file.data(), nullptr};
        const bool started = ::posix_spawnp(&mPid, "sqlite3", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        mInput = input[1];
        const std::string said = sql + ";\nSELECT 'ready';\n";
        std::string heard;
        char c = 0;
        if (started && ::write(mInput, said.data(), said.size()) == static_cast<ssize_t>(said.size()))
            while (heard.find("ready") == std::string::npos && ::read(output[0], &c, 1) == 1) heard += c;
        mReady = heard.find("ready") != std::string::npos;
        ::close(output[0]);
    }
    ~OtherConnection() {
        release();
        if (mPid > 0) ::waitpid(mPid, nullptr, 0);
    }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool ready() const { return mReady; }
    pid_t pid() const { return mPid; }
    void release() {
        if (mInput >= 0) ::close(mInput);
        mInput = -1;
    }

private:
    pid_t mPid = -1;
    int mInput = -1;
    bool mReady = false;
};

TEST(StoreLockHolder, AWaitingWriterNamesTheWriterItWaitsForNotAReader) {
    const cs2test::ScratchDirectory directory;
    const std::string path = directory.file("settings.db");
    const std::shared_ptr<StoreBackend> store = openSqliteStore(path).backend;
    const auto node = store->child(store->child(store->rootKey(), 171), 134);
    store->setString(node, 446, "before");
    const OtherConnection reader(path, "BEGIN; SELECT count(*) FROM attributes");
    OtherConnection writer(path, "BEGIN IMMEDIATE");
    ASSERT_TRUE(reader.ready() && writer.ready());
    setStoreNotice(&keepNotice);
    // Lets the writer go once the notice came (or a wait that names nobody would end in failure).
    std::thread releaser([&writer] {
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (notices().empty() && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        writer.release();
    });
    try {
        StoreTransaction transaction(store);
        store->setString(node, 446, "after");
        transaction.commit();
    } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
    }
    releaser.join();
    setStoreNotice(nullptr);
    EXPECT_EQ(store->getString(node, 446), "after");
    ASSERT_EQ(notices().size(), 1u) << "one notice a wait";
    EXPECT_THAT(notices()[0], HasSubstr("waiting for process " + std::to_string(writer.pid()) + " ("));
    EXPECT_THAT(notices()[0], HasSubstr("which holds the log's write lock"));
    EXPECT_THAT(notices()[0], Not(HasSubstr("process " + std::to_string(reader.pid()))));
}

}  // namespace
}  // namespace platformtest
