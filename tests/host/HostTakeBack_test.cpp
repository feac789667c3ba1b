// cs2-host undo and restore as a person runs them: the changes they take back, each setting
// put back in one transaction and the taking back recorded in turn, so that an undo of an
// undo puts the change back; --dry-run and the refusals leave every file byte for byte.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "HistoryFixture.h"

namespace {

using cs2hosttest::contentsOf;
using cs2hosttest::HistoryFixture;
using cs2hosttest::HostResult;
using cs2hosttest::runSql;
using ::testing::HasSubstr;

constexpr std::int64_t kDayMs = 86400000;

class HostTakeBack : public HistoryFixture {
protected:
    // Four changes: text446 "a" (1), flag485 on (2), text446 "b" and renderingIntent449
    // absolute (3, 4).
    void makeFourChanges() const {
        makeStore();
        run({"set", "text446=a"});
        run({"set", "flag485=on"});
        run({"set", "text446=b", "449=absolute"});
    }
    // What the store's settings are, as export writes them.
    nlohmann::json settings() const { return nlohmann::json::parse(exported())["settings"]; }
    // What a command printed; it must exit 0 and say nothing on standard error.
    std::string printed(const std::vector<std::string>& arguments) const {
        const HostResult result = host(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
    std::string newestCommand() const {
        return runSql(store(), "SELECT command FROM history ORDER BY seq DESC LIMIT 1");
    }
};

TEST_F(HostTakeBack, UndoTakesBackTheLastChangeAndAnUndoOfThatPutsItBack) {
    makeFourChanges();
    EXPECT_EQ(printed({"undo"}), "renderingIntent449: absolute-colorimetric (3) -> perceptual (0)\n");
    EXPECT_EQ(settings()["renderingIntent449"], "perceptual");
    EXPECT_EQ(settings()["text446"], "b");
    EXPECT_EQ(newestCommand(), "undo\n");
    EXPECT_EQ(printed({"undo"}), "renderingIntent449: perceptual (0) -> absolute-colorimetric (3)\n");
    EXPECT_EQ(settings()["renderingIntent449"], "absolute-colorimetric");
    EXPECT_EQ(cs2hosttest::linesOf(runSql(store(), "SELECT seq FROM history")).size(), 6u);
}

TEST_F(HostTakeBack, UndoOfNChangesPutsEachSettingBackAsBeforeItsOldestInOneLineEach) {
    makeFourChanges();
    EXPECT_EQ(printed({"undo", "3"}),
              "flag485: on -> off\ntext446: \"b\" -> \"a\"\nrenderingIntent449: absolute-colorimetric (3) -> "
              "perceptual (0)\n");
    const nlohmann::json now = settings();
    EXPECT_EQ(now["text446"], "a");
    EXPECT_EQ(now["flag485"], false);
    EXPECT_EQ(now["renderingIntent449"], "perceptual");
    EXPECT_EQ(runSql(store(), "SELECT count(*) FROM history WHERE command = 'undo'"), "3\n");
    EXPECT_EQ(printed({"undo", "3", "--quiet"}), "");
    EXPECT_EQ(settings()["text446"], "b");
}

TEST_F(HostTakeBack, RestoreToAChangePutsEverySettingBackAsItWasRightAfterIt) {
    makeFourChanges();
    EXPECT_EQ(printed({"restore", "--to", "2"}),
              "text446: \"b\" -> \"a\"\nrenderingIntent449: absolute-colorimetric (3) -> perceptual (0)\n");
    const nlohmann::json now = settings();
    EXPECT_EQ(now["text446"], "a");
    EXPECT_EQ(now["flag485"], true);
    EXPECT_EQ(now["renderingIntent449"], "perceptual");
    EXPECT_EQ(newestCommand(), "restore\n");
    const HostResult newest = host({"restore", "--to", "6"});
    EXPECT_EQ(newest.exitCode, 0);
    EXPECT_THAT(newest.err, HasSubstr("nothing to take back"));
}

TEST_F(HostTakeBack, RestoreAtATimePutsEverySettingBackAsItWasThen) {
    makeFourChanges();
    // The first two made two days ago.
    runSql(store(), "UPDATE history SET at_ms = at_ms - " + std::to_string(2 * kDayMs) + " WHERE seq <= 2");
    EXPECT_EQ(printed({"restore", "--at", "1d"}),
              "text446: \"b\" -> \"a\"\nrenderingIntent449: absolute-colorimetric (3) -> perceptual (0)\n");
    EXPECT_EQ(settings()["flag485"], true);
    const HostResult before = host({"restore", "--at", "3d"});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_THAT(before.err, HasSubstr("the history holds no change made at or before"));
}

// What a dry run must leave byte for byte, as any reader does: every file of the store. A
// refusal, which the host comes to in a write transaction that it rolls back, must leave the
// file and what its tables hold (the log's index beside it records the writer's visit).
class HostTakeBackLeavesTheStore : public HostTakeBack {
protected:
    std::string tables() const {
        return runSql(store(), "SELECT * FROM nodes; SELECT * FROM attributes; SELECT * FROM history");
    }
    void expectRefused(const std::vector<std::string>& arguments, const std::string& message) const {
        // Read first: the connection that reads them folds the log into the file as it closes.
        const std::string rows = tables();
        const std::string file = cs2hosttest::bytesOf(store());
        expectFailure(arguments, 1, message);
        EXPECT_TRUE(cs2hosttest::bytesOf(store()) == file) << arguments[0] << " changed the store file";
        EXPECT_EQ(tables(), rows) << arguments[0];
    }
    void expectDryRun(const std::vector<std::string>& arguments) const {
        const auto before = contentsOf(directory());
        expectFailure(arguments, 0, "dry run: nothing was written");
        const auto after = contentsOf(directory());
        for (const auto& [file, bytes] : before)
            EXPECT_TRUE(after.count(file) == 1 && after.at(file) == bytes) << arguments[0] << " changed " << file;
        EXPECT_EQ(after.size(), before.size()) << arguments[0] << " made a file";
    }

private:
    void expectFailure(const std::vector<std::string>& arguments, int exitCode, const std::string& message) const {
        const HostResult result = host(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << arguments[0] << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(message)) << arguments[0];
    }
};

TEST_F(HostTakeBackLeavesTheStore, ADryRunShowsWhatItWouldPutBack) {
    makeFourChanges();
    const std::vector<std::string> runs[] = {
        {"undo", "--dry-run"}, {"undo", "4", "--dry-run"}, {"restore", "--to", "1", "--dry-run"}};
    for (const auto& arguments : runs) expectDryRun(arguments);
    EXPECT_EQ(host({"undo", "2", "--dry-run"}).out,
              "text446: \"b\" -> \"a\"\nrenderingIntent449: absolute-colorimetric (3) -> perceptual (0)\n");
}

TEST_F(HostTakeBackLeavesTheStore, WhereASettingChangedBehindTheHistorysBackNamingItAndBothValues) {
    makeFourChanges();
    runSql(store(),
           "UPDATE attributes SET text = 'behind' WHERE id = 446; "
           "UPDATE attributes SET text = 'RENAMED' WHERE id = 449; "
           "UPDATE attributes SET number = 1 WHERE id = 485");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"undo", "2"}, {"restore", "--to", "1"}, {"undo", "2", "--dry-run"}}) {
        expectRefused(arguments, "text446 is \"behind\" now, where the history says \"b\"");
        expectRefused(arguments,
                      "renderingIntent449 is absolute-colorimetric (3) (stored record 1 (type 94, \"RENAMED\")) "
                      "now, where the history says absolute-colorimetric (3) (stored record 1 (type 94, "
                      "\"INTENT_ABSOLUTE_COLORIMETRIC\"))");
        expectRefused(arguments, "nothing was written");
    }
}

TEST_F(HostTakeBackLeavesTheStore, WhereAChangeMadeASettingThatWasAbsentOrTheHistoryIsShort) {
    makeStore();
    runSql(store(), "DELETE FROM attributes WHERE id = 447");
    run({"set", "text447=new"});
    expectRefused({"undo"}, "text447: change 1 made it where it was absent");
    expectRefused({"undo", "2"}, "cannot take back 2 changes: the history holds only 1 change");
    expectRefused({"restore", "--to", "7"}, "the history holds no change 7 (it holds changes 1 to 1)");
}

}  // namespace
