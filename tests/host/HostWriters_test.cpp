// Two hosts writing different settings over and over at the same time: each waits for the
// other's lock instead of failing, both hosts' last writes are in the store afterwards, and
// its history holds every change once, in the order of the commits.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"

namespace {

using cs2hosttest::HostFixture;
using cs2hosttest::HostResult;

constexpr int kWritesPerHost = 60;

// One writer: a setting pair of its own and how the i-th write spells it.
struct Writer {
    std::string text;
    std::string other;
    std::vector<std::string> otherValues;

    std::vector<std::string> assignments(int round) const {
        return {text + "=" + text + "-" + std::to_string(round),
                other + "=" + otherValues[static_cast<std::size_t>(round) % otherValues.size()]};
    }
};

class HostWriters : public HostFixture {
protected:
    // Runs kWritesPerHost sets one after another, each a process of its own; keeps every result.
    void writeAll(const Writer& writer, std::vector<HostResult>& results) const {
        for (int round = 0; round < kWritesPerHost; ++round) {
            std::vector<std::string> arguments{"set"};
            for (std::string& assignment : writer.assignments(round)) arguments.push_back(std::move(assignment));
            results.push_back(host(arguments));
        }
    }
};

TEST_F(HostWriters, TwoHostsInALoopNeverSeeABusyStoreAndBothLastWritesLand) {
    makeStore();
    const Writer first{"text446", "flag485", {"on", "off", "yes"}};
    const Writer second{"text447", "renderingIntent449", {"saturation", "perceptual", "absolute", "relative"}};
    std::vector<HostResult> firstResults;
    std::vector<HostResult> secondResults;
    std::thread other([&] { writeAll(second, secondResults); });
    writeAll(first, firstResults);
    other.join();

    int failures = 0;
    for (const auto* results : {&firstResults, &secondResults})
        for (const HostResult& result : *results)
            if (result.exitCode != 0 || !result.err.empty()) {
                ++failures;
                ADD_FAILURE() << "exit " << result.exitCode << ": " << result.err;
            }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(firstResults.size() + secondResults.size(), 2u * kWritesPerHost);

    const auto settings = nlohmann::json::parse(exported())["settings"];
    const std::string last = std::to_string(kWritesPerHost - 1);
    EXPECT_EQ(settings["text446"], "text446-" + last);
    EXPECT_EQ(settings["text447"], "text447-" + last);
    EXPECT_EQ(settings["flag485"], true);                                // round 59: "yes"
    EXPECT_EQ(settings["renderingIntent449"], "relative-colorimetric");  // round 59: "relative"

    // The history holds each change once, in commit order: each one's value before is the
    // one after of the change before it. Every write changes its texts and the intent; the
    // switch's "on" after "yes" changes nothing, and records nothing.
    int switchChanges = 0;
    for (int round = 0; round < kWritesPerHost; ++round) switchChanges += round % 3 != 0 || round == 0 ? 1 : 0;
    const std::string changes = std::to_string(3 * kWritesPerHost + switchChanges);
    EXPECT_EQ(cs2hosttest::runSql(store(),
                                  "SELECT count(*), count(DISTINCT seq) FROM history WHERE program = "
                                  "'cs2-host' AND command = 'set' AND pid > 0"),
              changes + '|' + changes + '\n');
    EXPECT_EQ(cs2hosttest::runSql(store(),
                                  "SELECT count(*) FROM history AS h WHERE EXISTS (SELECT 1 FROM history AS p WHERE "
                                  "p.id = h.id AND p.seq = (SELECT max(seq) FROM history WHERE id = h.id AND seq < "
                                  "h.seq) AND (p.new_kind IS NOT h.old_kind OR p.new_text IS NOT h.old_text OR "
                                  "p.new_number IS NOT h.old_number OR p.new_type_code IS NOT h.old_type_code))"),
              "0\n");
    EXPECT_EQ(cs2hosttest::runSql(store(),
                                  "SELECT group_concat(new_text, ' ') FROM (SELECT new_text FROM history "
                                  "WHERE id = 446 ORDER BY seq LIMIT 3)"),
              "text446-0 text446-1 text446-2\n");
}

}  // namespace
