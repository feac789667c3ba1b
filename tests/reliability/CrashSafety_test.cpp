// A writer killed with SIGKILL at random moments, over and over: after each kill the store
// opens, passes SQLite's integrity check, and holds the last write the writer acknowledged
// (or the one it was making when it died), never an older one, and the history's last
// change is that write.
#include <gmock/gmock.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreHistory.h"
#include "support/ScratchDirectory.h"
#include "support/StoreIntegrity.h"

namespace {

using cs2test::integrityOf;

constexpr int kKills = 60;

std::string besideThisProgram(const std::string& name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return program.substr(0, program.rfind('/') + 1) + name;
}

// The number stored in text446, and the history's last change, which must be the write
// that stored it: made by the writer through the plug-in, from the number before.
long storedNumber(const std::string& path) {
    using namespace kez::ctlrsvc::persistlib;
    const auto opened = openSqliteStore(path).backend;
    auto& store = *opened;
    const auto node = store.child(store.child(store.rootKey(), 171), 134);
    const std::string text = store.getString(node, 446);
    const long number = text.empty() ? 0 : std::stol(text);
    HistoryQuery last;
    last.limit = 1;
    const std::vector<Change> changes = readHistory(store, last);
    if (number == 0) {
        EXPECT_TRUE(changes.empty());
        return number;
    }
    EXPECT_EQ(changes.size(), 1u);
    if (changes.empty()) return number;
    const Change& change = changes.front();
    EXPECT_EQ(change.attribute, 446);
    EXPECT_EQ(change.after.text, text);
    EXPECT_EQ(change.before.text, number == 1 ? "" : std::to_string(number - 1));
    EXPECT_EQ(change.program, "cs2_crash_writer");
    EXPECT_EQ(change.command, "");
    return number;
}

// Starts the writer, lets it acknowledge `acks` writes, waits a little more, kills it, and
// answers the last number it acknowledged (or `before` when it acknowledged none).
long runAndKill(const std::string& store, int acks, int extraMicroseconds, long before) {
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe");
    const pid_t writer = fork();
    if (writer == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        const std::string program = besideThisProgram("cs2_crash_writer");
        execl(program.c_str(), program.c_str(), store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    long last = before;
    long number = 0;
    for (int seen = 0; seen < acks && std::fscanf(lines, "%ld", &number) == 1; ++seen) last = number;
    usleep(static_cast<useconds_t>(extraMicroseconds));
    kill(writer, SIGKILL);
    while (std::fscanf(lines, "%ld", &number) == 1) last = number;
    std::fclose(lines);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own";
    return last;
}

TEST(CrashSafety, EveryAcknowledgedWriteSurvivesSigkillAndTheStoreStaysIntact) {
    const cs2test::ScratchDirectory scratch;
    const std::string store = scratch.file("cs2-crash-safety.db");
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> acks(0, 25);
    std::uniform_int_distribution<int> extra(0, 3000);

    long acknowledged = 0;
    long acknowledgedWrites = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        const long last = runAndKill(store, acks(random), extra(random), acknowledged);
        acknowledgedWrites += last - acknowledged;
        // Opening the store rolls back the write the kill cut short, which a connection that
        // only reads cannot do; the pages are checked after that.
        const long stored = storedNumber(store);
        ASSERT_EQ(integrityOf(store), "ok");
        // The write in flight at the kill may have landed too; nothing acknowledged may be lost.
        EXPECT_GE(stored, last);
        EXPECT_LE(stored, last + 1);
        acknowledged = stored;
    }
    RecordProperty("kills", kKills);
    RecordProperty("acknowledged_writes", static_cast<int>(acknowledgedWrites));
    std::printf("crash safety: %d kills, %ld acknowledged writes checked\n", kKills, acknowledgedWrites);
}

}  // namespace
