// cs2-host watch as a person runs it, reading its lines as they come: every change any process
// commits, in commit order, none missed and none twice, also while two writers write at once;
// the settings named alone, as JSON objects; --once; and its end on SIGTERM or SIGINT (exit 0),
// when its reader goes (exit 141, quietly), and when its store is removed, replaced or written
// over with an older copy (exit 1).
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "HistoryFixture.h"
#include "LiveHost.h"

namespace {

using cs2hosttest::HistoryFixture;
using cs2hosttest::HostResult;
using cs2hosttest::idOf;
using cs2hosttest::LiveHost;
using cs2hosttest::runSql;
using ::testing::HasSubstr;

constexpr int kWritesPerWriter = 25;
// How long a first change waits for its line before the next is made: a watch still
// starting up has not seen it. Not a measure: a slow machine only makes more changes.
constexpr int kFirstLineWaitMs = 500;
constexpr int kFirstChanges = 40;

class HostWatch : public HistoryFixture {
protected:
    std::unique_ptr<LiveHost> watch(std::vector<std::string> options = {}) const {
        std::vector<std::string> arguments{"--store", store().string(), "watch"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return std::make_unique<LiveHost>(arguments, directory());
    }
    // Makes changes of setting until watching shows one (a watch that has just started
    // begins after the changes made before): the line it shows.
    std::string firstLine(LiveHost& watching, const std::string& setting = "flag485") const {
        for (int change = 0; change < kFirstChanges; ++change) {
            run({"set", setting + (change % 2 == 0 ? "=on" : "=off")});
            if (auto line = watching.nextLine(kFirstLineWaitMs)) return *line;
        }
        ADD_FAILURE() << "watch showed none of " << kFirstChanges << " changes";
        return {};
    }
};

TEST_F(HostWatch, ShowsEveryChangeOfTwoWritersAtOnceInCommitOrderNoneMissedNoneTwice) {
    makeStore();
    const auto watching = watch();
    const std::int64_t first = idOf(firstLine(*watching));
    const auto writer = [this](const std::string& setting) {
        for (int round = 0; round < kWritesPerWriter; ++round)
            run({"set", setting + "=" + setting + "-" + std::to_string(round)});
    };
    std::thread other(writer, "text447");
    writer("text446");
    other.join();

    std::vector<std::int64_t> expected;
    for (const std::int64_t id : recordedIds())
        if (id > first) expected.push_back(id);
    ASSERT_GE(expected.size(), 2u * kWritesPerWriter);
    std::vector<std::int64_t> shown;
    while (shown.size() < expected.size()) {
        const auto line = watching->nextLine();
        if (!line) {
            watching->signal(SIGTERM);
            const HostResult ended = watching->wait();
            FAIL() << "watch showed " << shown.size() << " of " << expected.size() << " changes, and ended with "
                   << ended.exitCode << ": " << ended.err;
        }
        shown.push_back(idOf(*line));
    }
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(watching->nextLine(kFirstLineWaitMs)) << "a change shown twice";
    watching->signal(SIGTERM);
    EXPECT_EQ(watching->wait().exitCode, 0);
}

TEST_F(HostWatch, ShowsTheSettingsNamedAloneAsJsonObjects) {
    makeStore();
    const auto watching = watch({"text446", "--json"});
    firstLine(*watching, "text446");
    run({"set", "flag485=on", "text447=skipped"});
    run({"set", "text446=shown"});
    const std::string newest = cs2hosttest::linesOf(runSql(store(), "SELECT max(seq) FROM history")).at(0);
    for (;;) {
        const auto line = watching->nextLine();
        ASSERT_TRUE(line) << "the change of text446 was not shown";
        const auto shown = nlohmann::json::parse(*line);
        EXPECT_EQ(shown["name"], "text446");
        if (shown["after"] != nlohmann::json({{"value", "shown"}})) continue;
        EXPECT_EQ(std::to_string(shown["id"].get<std::int64_t>()), newest);
        EXPECT_EQ(shown["command"], "set");
        break;
    }
}

TEST_F(HostWatch, WithOnceEndsAfterTheFirstChangeAlsoOfATransactionOfSeveral) {
    makeStore();
    const auto watching = watch({"--once"});
    HostResult ended{};
    for (int change = 0; change < kFirstChanges; ++change) {
        run({"set", "text446=first-" + std::to_string(change), "text447=second-" + std::to_string(change)});
        if (watching->nextLine(kFirstLineWaitMs)) break;
    }
    ended = watching->wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(ended.out, "") << "a line after the first";
    EXPECT_EQ(ended.err, "");
}

TEST_F(HostWatch, EndsWithSuccessOnSigtermAndSigint) {
    makeStore();
    for (const int signal : {SIGTERM, SIGINT}) {
        const auto watching = watch();
        firstLine(*watching);
        watching->signal(signal);
        const HostResult ended = watching->wait();
        EXPECT_EQ(ended.exitCode, 0) << strsignal(signal) << ": " << ended.err;
        EXPECT_EQ(ended.err, "") << strsignal(signal);
    }
}

// Changes longer than the pipe holds, which the reader does not read: the watch waits in its
// write, and a stop ends it there too.
TEST_F(HostWatch, EndsWithSuccessOnSigtermAlsoWhileItsReaderReadsNothing) {
    makeStore();
    const auto watching = watch();
    firstLine(*watching);
    for (int change = 0; change < 8; ++change) run({"set", "text446=" + std::string(40000, 'a' + change)});
    watching->signal(SIGTERM);
    const HostResult ended = watching->wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
}

// The store removed, or another moved into its place: the watch says so and fails, rather
// than going on with a file no one writes or with another store's history.
TEST_F(HostWatch, FailsWhenTheStoreIsRemovedOrReplaced) {
    const std::filesystem::path other = directory() / "other.db";
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"removed",
         [&] {
             for (const char* file : {"", "-wal", "-shm"}) std::filesystem::remove(store().string() + file);
         }},
        // A writer then makes a new index, through which the watch would see none of its changes.
        {"its index removed",
         [&] {
             std::filesystem::remove(store().string() + "-shm");
             run({"set", "text446=through a new index"});
         }},
        // Last: the other store's log stays behind it.
        {"replaced", [&] { std::filesystem::rename(other, store()); }},
    };
    for (const auto& [how, end] : endings) {
        makeStore();
        ASSERT_EQ(
            cs2hosttest::HostProcess({"--store", other.string(), "set", "flag485=on"}, directory()).wait().exitCode, 0);
        const auto watching = watch();
        firstLine(*watching);
        end();
        const HostResult ended = watching->wait();
        EXPECT_EQ(ended.exitCode, 1) << how;
        EXPECT_THAT(ended.err, HasSubstr("the store or its log's index was removed or another put in its place"))
            << how;
    }
}

// The same file written over with an older copy of itself, its log and index left as they
// are: the watch's connection would go on seeing the history it has read, unchanged.
TEST_F(HostWatch, FailsWhenTheStoreIsWrittenOverInPlaceWithAnOlderCopy) {
    makeStore();
    run({"set", "text446=in the older copy"});
    runSql(store(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::filesystem::path older = directory() / "older.db";
    std::filesystem::copy_file(store(), older);
    const auto watching = watch();
    firstLine(*watching);
    // Folded into the file, so that the file alone holds the changes the copy lacks.
    runSql(store(), "PRAGMA wal_checkpoint(TRUNCATE)");
    struct stat before {};
    ASSERT_EQ(::stat(store().c_str(), &before), 0);
    std::filesystem::copy_file(older, store(), std::filesystem::copy_options::overwrite_existing);
    struct stat after {};
    ASSERT_EQ(::stat(store().c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino) << "written over in place";
    const HostResult ended = watching->wait();
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_THAT(ended.err, HasSubstr("the store's history went back to an older state while it was watched"));
}

TEST_F(HostWatch, EndsQuietlyWhenItsReaderGoesAlsoWhileNothingChanges) {
    makeStore();
    for (const bool changing : {false, true}) {
        const auto watching = watch();
        firstLine(*watching);
        watching->closeOutput();
        if (changing) run({"set", "text446=unread"});
        const HostResult ended = watching->wait();
        EXPECT_EQ(ended.exitCode, 141) << "changing " << changing << ": " << ended.err;
        EXPECT_EQ(ended.err, "") << "changing " << changing;
    }
}

// Another program's connection, closing last, took the log and its index away: a reader then
// reads a private copy of the store, which a watch must leave once a writer makes them anew.
TEST_F(HostWatch, ShowsTheChangesOfAStoreWhoseLogIsMadeAfterItStarts) {
    makeStore();
    runSql(store(), "SELECT count(*) FROM history");
    ASSERT_FALSE(std::filesystem::exists(store().string() + "-wal"));
    const auto watching = watch();
    EXPECT_THAT(firstLine(*watching), HasSubstr("flag485"));
    run({"set", "text446=later"});
    const auto line = watching->nextLine();
    ASSERT_TRUE(line);
    EXPECT_THAT(*line, HasSubstr("text446"));
}

TEST_F(HostWatch, StartsAfterTheChangesMadeBefore) {
    makeStore();
    run({"set", "text446=before"});
    const auto watching = watch();
    const std::string line = firstLine(*watching);
    EXPECT_THAT(line, HasSubstr("flag485"));
    EXPECT_GT(idOf(line), 1);
    watching->signal(SIGTERM);
    EXPECT_EQ(watching->wait().exitCode, 0);
}

}  // namespace
