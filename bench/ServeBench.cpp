// The settings page on loopback, each against its floor in the same run:
// - GET /api/settings, all twenty settings as JSON, from 8 connections at once, against the
//   same library's static hello handler (cs2_bench_hello, a server made as serve's is) from as
//   many: at least half its throughput;
// - a save of 7 settings (POST /api/save, the page's versions checked, the new ones taken from
//   its answer), against the same 7 values written through the plug-in in one store transaction
//   in this process: at most 1.2 x;
// - serve's resident set after 10,000 requests against the resident set after its first (the
//   login) with 2 MiB added, each from a server of its own: at most that. These two rows give
//   KiB in the time columns.
#include "Suites.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "ProgramPath.h"
#include "ServedPage.h"
#include "Suite.h"
#include "host/Json.h"
#include "host/Settings.h"
#include "host/Values.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

using cs2host::Json;
using cs2host::Setting;
using cs2host::Value;

constexpr int kConnections = 8;
// Windows long enough for a connection's first requests not to count, as for threads/.
constexpr double kWindowSeconds = 0.2;
constexpr int kRepetitions = 15;
constexpr int kMemoryRuns = 3;
constexpr int kRequests = 10000;
// Of those, every kEvery-th a save and one more a look at the history.
constexpr int kEvery = 100;
constexpr long kGrowthKiB = 2048;

// The seven settings a save writes, with the two values each takes in turns; the second ones
// all differ from the factory values, so that the first save changes every one.
struct Saved {
    const char* name;
    Value values[2];
};
const Saved kSaved[] = {
    {"text446", {Value(kTexts[0]), Value(kTexts[1])}},
    {"text447", {Value(kTexts[1]), Value(kTexts[0])}},
    {"flag485", {Value(false), Value(true)}},
    {"flag481", {Value(false), Value(true)}},
    {"monochrome381", {Value(false), Value(true)}},
    {"renderingIntent449", {Value(std::int32_t{1}), Value(std::int32_t{2})}},
    {"imageMoireReduction486", {Value(std::int32_t{1}), Value(std::int32_t{3})}},
};

void require(bool held, const char* what) {
    if (!held) throw std::runtime_error(std::string("bench: ") + what);
}

std::string get(PageClient& client, const char* path) {
    PageReply answer = client.get(path);
    require(answer.status == 200, "a GET of the settings page failed");
    return std::move(answer.body);
}

// The versions of the seven in the page's data, by their place in kSaved.
std::vector<std::int64_t> versionsIn(const Json& page) {
    std::vector<std::int64_t> versions(std::size(kSaved));
    for (const Json& group : page.at("groups"))
        for (const Json& setting : group.at("settings"))
            for (std::size_t i = 0; i < std::size(kSaved); ++i)
                if (setting.at("name") == kSaved[i].name) versions[i] = setting.at("version").get<std::int64_t>();
    return versions;
}

// Saves through the page as the page does, alternating the values, and keeping the versions
// the answer gives for the next save.
class PageSaver {
public:
    explicit PageSaver(const ServedPage& page)
        : mClient(page.signedIn()), mVersions(versionsIn(Json::parse(get(*mClient, "/api/settings")))) {}

    void save() {
        const std::size_t turn = ++mSaves & 1;
        Json edits = Json::array();
        for (std::size_t i = 0; i < std::size(kSaved); ++i) {
            const Setting& setting = cs2host::findSetting(kSaved[i].name);
            edits.push_back(Json{{"name", setting.name},
                                 {"value", cs2host::jsonValue(setting, kSaved[i].values[turn])},
                                 {"version", mVersions[i]}});
        }
        const PageReply answer =
            mClient->post("/api/save", cs2host::dumpJson(Json{{"edits", edits}}), "application/json");
        require(answer.status == 200, "a save through the settings page failed");
        const Json saved = Json::parse(answer.body);
        require(saved.at("changed") == std::size(kSaved), "a save through the settings page changed too little");
        for (std::size_t i = 0; i < std::size(kSaved); ++i)
            mVersions[i] = saved.at("versions").at(kSaved[i].name).get<std::int64_t>();
    }

private:
    std::unique_ptr<PageClient> mClient;
    std::vector<std::int64_t> mVersions;
    std::size_t mSaves = 0;
};

// Each thread on a connection of its own, GETs of path.
template <class MakeClient>
benchmark::internal::Benchmark* fromConnections(const std::string& name, MakeClient makeClient, const char* path) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [makeClient, path](benchmark::State& state) {
                                            const auto client = makeClient();
                                            auto body = [&client, path](std::size_t) {
                                                benchmark::DoNotOptimize(get(*client, path).size());
                                            };
                                            timeLoop(state, body);
                                        })
        ->UseRealTime()
        ->MinTime(kWindowSeconds)
        ->Repetitions(kRepetitions)
        ->Threads(kConnections);
}

void registerReads(const std::shared_ptr<const ServedPage>& page) {
    const auto hello =
        std::make_shared<const ServedProcess>(std::vector<std::string>{besideThisProgram("cs2_bench_hello")});
    const std::string reads = "serve/getSettings";
    const std::string floor = reads + kFloorSuffix;
    fromConnections(
        reads, [page] { return page->signedIn(); }, "/api/settings");
    fromConnections(
        floor, [hello] { return hello->client(); }, "/hello");
    addComparison({"serve GET all settings, 8 connections",
                   {reads, kConnections},
                   {floor, kConnections},
                   throughputAtLeast(0.5)});
}

void registerSaves(const std::shared_ptr<const ServedPage>& page, kez::ctlrsvc::cs2::IRemAccess& access) {
    const auto saver = std::make_shared<PageSaver>(*page);
    // In this process the values alternate too, from the store's factory values.
    const auto writes = std::make_shared<std::size_t>(0);
    compareWithFloor(
        "serve/save7", "serve save of 7 settings", ratioAtMost(1.20, AllocationRule::Unchecked), noSetup,
        [page, saver](std::size_t) { saver->save(); },
        [&access, writes](std::size_t) {
            const std::size_t turn = ++*writes & 1;
            kez::ctlrsvc::persistlib::StoreTransaction transaction(kez::ctlrsvc::persistlib::Store::current());
            for (const Saved& saved : kSaved) cs2host::findSetting(saved.name).write(access, saved.values[turn]);
            transaction.commit();
        });
}

// The resident set of a server of its own, in KiB, after its first request, and after
// kRequests more when requested is set: GETs of the page's data, every kEvery-th a save and
// one more a look at the history, on one connection, as a page makes them.
long residentAfter(bool requested) {
    const ServedPage page;
    if (requested) {
        PageSaver saver(page);
        const auto client = page.signedIn();
        for (int i = 1; i < kRequests; ++i) {
            if (i % kEvery == 0)
                saver.save();
            else
                get(*client, i % kEvery == kEvery / 2 ? "/api/history" : "/api/settings");
        }
    }
    return page.process().residentKiB() + (requested ? 0 : kGrowthKiB);
}

void registerMemory() {
    const auto measured = [](bool requested) {
        return [requested](benchmark::State& state) {
            long kib = 0;
            for (auto _ : state) kib = residentAfter(requested);
            // The figure stands in the time columns: KiB for nanoseconds.
            state.counters["items_per_second"] = benchmark::Counter(1e9 / static_cast<double>(kib));
            state.counters[kAllocationsCounter] = benchmark::Counter(0);
        };
    };
    const std::string after = "serve/residentAfter10000";
    const std::string floor = after + kFloorSuffix;
    for (const auto& [name, requested] : {std::pair{after, true}, std::pair{floor, false}})
        benchmark::RegisterBenchmark(name.c_str(), measured(requested))->Iterations(1)->Repetitions(kMemoryRuns);
    addComparison({"serve RSS KiB after 10,000 vs first + 2 MiB",
                   {after},
                   {floor},
                   ratioAtMost(1.00, AllocationRule::Unchecked)});
}

}  // namespace

void registerServeBenchmarks(BenchSession& session) {
    const auto page = std::make_shared<const ServedPage>();
    registerReads(page);
    registerSaves(page, session.remAccess());
    registerMemory();
}

}  // namespace cs2bench
