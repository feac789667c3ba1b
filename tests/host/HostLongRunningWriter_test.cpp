// The store's files removed or replaced under a program that keeps the store open and writes
// through the plug-in now and then, as the colour server does, while a person works with
// cs2-host beside it: afterwards the store is intact and holds every write any of them was
// told had been made, or the history shows it replaced; nothing is acknowledged into a file
// that has no name.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"

namespace {

using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::runSql;
using ::testing::HasSubstr;

constexpr int kPauseMs = 10;
// The write a writer was making when it was stopped, if any, went to the files it had looked at
// before the stop, and is acknowledged only once it goes on.
constexpr std::size_t kInFlight = 1;
constexpr auto kPatience = std::chrono::seconds(20);

// The writer program, started on a store and read line by line on a thread of its own.
class Writer {
public:
    explicit Writer(const std::filesystem::path& store) {
        int output[2];
        if (::pipe(output) != 0) throw std::runtime_error("pipe");
        mPid = ::fork();
        if (mPid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            const std::string program = HostProcess::besideTests("cs2_crash_writer").string();
            const std::string pause = std::to_string(kPauseMs);
            ::execl(program.c_str(), program.c_str(), store.c_str(), pause.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        mReader = std::thread([this, lines = ::fdopen(output[0], "r")] {
            char line[4096];
            while (std::fgets(line, sizeof line, lines) != nullptr) {
                const std::lock_guard<std::mutex> lock(mMutex);
                std::string text(line);
                if (!text.empty() && text.back() == '\n') text.pop_back();
                if (text.rfind("refused ", 0) == 0)
                    mRefusals.push_back(text);
                else
                    mAcknowledged.push_back(text);
            }
            std::fclose(lines);
        });
    }
    ~Writer() { stop(); }

    // Waits until the writer has acknowledged more writes than it had, or refused one.
    void awaitAcknowledged(std::size_t more) {
        await([&] { return mAcknowledged.size() >= more; });
    }
    void awaitRefused() {
        await([&] { return !mRefusals.empty(); });
    }
    std::size_t acknowledgedCount() {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mAcknowledged.size();
    }
    void signal(int number) const { ::kill(mPid, number); }
    // Stops the writer and waits until every line it printed before has been read: a line may
    // still be in the pipe when it stops.
    void pause() {
        signal(SIGSTOP);
        for (std::size_t seen = acknowledgedCount() + 1; seen != acknowledgedCount();) {
            seen = acknowledgedCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * kPauseMs));
        }
    }
    void stop() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mReader.join();
        mPid = -1;
    }
    // After stop.
    const std::vector<std::string>& acknowledged() const { return mAcknowledged; }
    const std::vector<std::string>& refusals() const { return mRefusals; }

private:
    template <class Done>
    void await(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> lock(mMutex);
                if (done()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
        }
        ADD_FAILURE() << "the writer did not get there in time";
    }

    pid_t mPid = -1;
    std::thread mReader;
    std::mutex mMutex;
    std::vector<std::string> mAcknowledged;
    std::vector<std::string> mRefusals;
};

class HostLongRunningWriter : public HostFixture {
protected:
    // Every value attribute ever held after a recorded change.
    std::set<std::string> recordedValues(int attribute) const {
        std::istringstream rows(
            runSql(store(), "SELECT new_text FROM history WHERE id = " + std::to_string(attribute)));
        std::set<std::string> values;
        for (std::string row; std::getline(rows, row);) values.insert(row);
        return values;
    }
    std::string value(int attribute) const {
        std::string text =
            runSql(store(), "SELECT text FROM attributes WHERE node = 3 AND id = " + std::to_string(attribute));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // The store is intact, its text446 is the writer's last acknowledged write (or the one it
    // was making), and the history holds each of the writes given.
    void expectKept(const Writer& writer, std::size_t from, const std::set<std::string>& setsAcknowledged) {
        EXPECT_EQ(host({"check"}).exitCode, 0);
        ASSERT_LT(from, writer.acknowledged().size());
        const long last = std::stol(writer.acknowledged().back());
        const long stored = std::stol(value(446));
        EXPECT_GE(stored, last);
        EXPECT_LE(stored, last + 1);
        const std::set<std::string> written = recordedValues(446);
        for (std::size_t each = from; each < writer.acknowledged().size(); ++each)
            EXPECT_TRUE(written.count(writer.acknowledged()[each])) << writer.acknowledged()[each] << " lost";
        const std::set<std::string> set = recordedValues(447);
        for (const std::string& each : setsAcknowledged) EXPECT_TRUE(set.count(each)) << each << " lost";
    }
};

TEST_F(HostLongRunningWriter, KeepsEveryAcknowledgedWriteWhenTheLogAndItsIndexAreRemoved) {
    makeStore();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Writer writer(store());
        writer.awaitAcknowledged(20);
        std::filesystem::remove(store().string() + "-wal");
        std::filesystem::remove(store().string() + "-shm");
        std::set<std::string> setsAcknowledged;
        for (int set = 0; set < 5; ++set) {
            const std::string value = "round " + std::to_string(round) + " set " + std::to_string(set);
            const auto result = host({"set", "text447=" + value});
            if (result.exitCode == 0)
                setsAcknowledged.insert(value);
            else
                EXPECT_THAT(result.err, HasSubstr("has lost its write-ahead log or the log's index while process"));
        }
        writer.awaitAcknowledged(writer.acknowledgedCount() + 10);
        const std::string last = "round " + std::to_string(round) + " after";
        const auto after = host({"set", "text447=" + last});
        ASSERT_EQ(after.exitCode, 0) << after.err;
        setsAcknowledged.insert(last);
        writer.awaitAcknowledged(writer.acknowledgedCount() + 5);
        writer.stop();
        EXPECT_THAT(writer.refusals(), ::testing::IsEmpty());
        expectKept(writer, 0, setsAcknowledged);
        EXPECT_EQ(value(447), last);
    }
}

// A process that holds the read lock every SQLite reader of the store holds on its file, as a
// reader who may only read can, until it is destroyed.
class FileReader {
public:
    explicit FileReader(const std::filesystem::path& store) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        mPid = ::fork();
        if (mPid == 0) {
            const int file = ::open(store.c_str(), O_RDONLY);
            struct flock shared {};
            shared.l_type = F_RDLCK;
            shared.l_whence = SEEK_SET;
            shared.l_start = 0x40000000 + 2;
            shared.l_len = 510;
            const char held = file >= 0 && ::fcntl(file, F_SETLK, &shared) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            ::pause();
            ::_exit(0);
        }
        char held = 'n';
        (void)!::read(ready[0], &held, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(held, 'y');
    }
    ~FileReader() {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

private:
    pid_t mPid = -1;
};

TEST_F(HostLongRunningWriter, FollowsItsLogOrIndexMovedAwayAndBackAndALogRemovedBesideAReader) {
    const std::string away = (directory() / "away").string();
    const auto moveAway = [&](const char* suffix) { std::filesystem::rename(store().string() + suffix, away); };
    const auto moveBack = [&](const char* suffix) { std::filesystem::rename(away, store().string() + suffix); };
    struct Move {
        const char* name;
        std::function<void()> first;
        std::function<void()> then;  // once the writer followed the first
    };
    std::unique_ptr<FileReader> reader;
    const Move moves[] = {
        {"log away and back", [&] { moveAway("-wal"); }, [&] { moveBack("-wal"); }},
        {"index away and back", [&] { moveAway("-shm"); }, [&] { moveBack("-shm"); }},
        {"log removed beside a reader",
         [&] {
             reader = std::make_unique<FileReader>(store());
             std::filesystem::remove(store().string() + "-wal");
         },
         [&] { reader.reset(); }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        makeStore();
        Writer writer(store());
        writer.awaitAcknowledged(20);
        move.first();
        writer.awaitAcknowledged(writer.acknowledgedCount() + 10);
        move.then();
        writer.awaitAcknowledged(writer.acknowledgedCount() + 10);
        writer.stop();
        EXPECT_THAT(writer.refusals(), ::testing::IsEmpty());
        expectKept(writer, 0, {});
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store().string() + suffix);
    }
}

TEST_F(HostLongRunningWriter, AcknowledgesNoWriteIntoARemovedStoreAndWritesIntoTheNextOneMade) {
    makeStore();
    Writer writer(store());
    writer.awaitAcknowledged(5);
    writer.pause();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store().string() + suffix);
    const std::size_t before = writer.acknowledgedCount();
    writer.signal(SIGCONT);
    writer.awaitRefused();
    EXPECT_LE(writer.acknowledgedCount(), before + kInFlight);
    ASSERT_EQ(host({"set", "text447=a new store"}).exitCode, 0);
    writer.awaitAcknowledged(writer.acknowledgedCount() + 5);
    writer.stop();
    EXPECT_THAT(writer.refusals().front(), HasSubstr("was removed while this program had it open"));
    expectKept(writer, before + kInFlight, {"a new store"});
}

TEST_F(HostLongRunningWriter, AnotherStoresFileMovedBesideItsLogIsNotReadNorWrittenUntilTheWriterFollows) {
    makeStore();
    const std::filesystem::path other = directory() / "other.db";
    ASSERT_EQ(HostProcess({"--store", other.string(), "set", "text447=the other"}, directory()).wait().exitCode, 0);
    Writer writer(store());
    writer.awaitAcknowledged(5);
    writer.pause();
    // The file alone: the log and index beside it are those of the store the writer keeps.
    std::filesystem::rename(other, store());
    const auto meanwhile = host({"set", "text447=beside another file's log"});
    EXPECT_EQ(meanwhile.exitCode, 1);
    EXPECT_THAT(meanwhile.err, HasSubstr("is not the file its write-ahead log and index beside it were written for"));
    const std::size_t before = writer.acknowledgedCount();
    writer.signal(SIGCONT);
    writer.awaitAcknowledged(before + 5);
    ASSERT_EQ(host({"set", "text447=after"}).exitCode, 0);
    writer.awaitAcknowledged(writer.acknowledgedCount() + 5);
    writer.stop();
    EXPECT_THAT(writer.refusals(), ::testing::IsEmpty());
    expectKept(writer, before + kInFlight, {"after"});
    EXPECT_EQ(value(447), "after");
}

TEST_F(HostLongRunningWriter, WritesIntoTheStorePutInPlaceOfItsOwn) {
    makeStore();
    const std::filesystem::path other = directory() / "other.db";
    ASSERT_EQ(HostProcess({"--store", other.string(), "set", "text447=the other"}, directory()).wait().exitCode, 0);
    Writer writer(store());
    writer.awaitAcknowledged(5);
    writer.pause();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::rename(other.string() + suffix, store().string() + suffix);
    const std::size_t before = writer.acknowledgedCount();
    writer.signal(SIGCONT);
    writer.awaitAcknowledged(before + 10);
    writer.stop();
    EXPECT_THAT(writer.refusals(), ::testing::IsEmpty());
    expectKept(writer, before + kInFlight, {"the other"});
    EXPECT_EQ(value(447), "the other");
}

}  // namespace
