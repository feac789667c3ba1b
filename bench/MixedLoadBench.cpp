// Reads mixed with writes from 1, 8 and 15 threads at once, through the published instance on
// the memory store: with 0.1, 1 and 10 % writes, the throughput of all threads together
// against reads alone from as many threads in the same run. Beside each, the same load on a
// std::map behind one std::shared_mutex (LockedMap), so that a slower store cannot make its
// ratios look better; and one thread's text set on the store against the map's.
#include "Suites.h"

#include <memory>
#include <optional>
#include <string>

#include "LockedMap.h"
#include "Suite.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::Resource;
using I = IRemAccess;

struct TextAttribute {
    std::int32_t id;
    std::string (I::*get)();
    void (I::*set)(const std::string&);
};
struct FlagAttribute {
    std::int32_t id;
    bool (I::*get)();
    void (I::*set)(bool);
};

// Attributes that only the reads touch, read in turns; every eighth read reads one of the
// two attributes that the writes change in turns.
constexpr TextAttribute kReadTexts[] = {{446, &I::getText446, &I::setText446},
                                        {533, &I::getText533, &I::setText533},
                                        {532, &I::getText532, &I::setText532},
                                        {744, &I::getText744, &I::setText744}};
constexpr FlagAttribute kReadFlags[] = {{485, &I::getFlag485, &I::setFlag485},
                                        {451, &I::getFlag451, &I::setFlag451},
                                        {661, &I::getFlag661, &I::setFlag661}};
constexpr TextAttribute kWrittenText = {447, &I::getText447, &I::setText447};
constexpr FlagAttribute kWrittenFlag = {481, &I::getFlag481, &I::setFlag481};
constexpr std::size_t kReadCycle = 8;

// The load through the published instance.
class OnInstance {
public:
    explicit OnInstance(IRemAccess& access) : mAccess(&access) {}
    void read(const TextAttribute& attribute) const { benchmark::DoNotOptimize((mAccess->*attribute.get)()); }
    void read(const FlagAttribute& attribute) const { benchmark::DoNotOptimize((mAccess->*attribute.get)()); }
    // Write k of an attribute: the two values in turns.
    void write(const TextAttribute& attribute, std::size_t k) const { (mAccess->*attribute.set)(kTexts[k & 1]); }
    void write(const FlagAttribute& attribute, std::size_t k) const { (mAccess->*attribute.set)((k & 1) != 0); }

private:
    IRemAccess* mAccess;
};

// The same load on the map, with the same ids and values.
class OnMap {
public:
    explicit OnMap(std::shared_ptr<LockedMap> map) : mMap(std::move(map)) {}
    void read(const TextAttribute& attribute) const { benchmark::DoNotOptimize(mMap->getString(attribute.id)); }
    void read(const FlagAttribute& attribute) const { benchmark::DoNotOptimize(mMap->getBool(attribute.id)); }
    void write(const TextAttribute& attribute, std::size_t k) const { mMap->setString(attribute.id, kTexts[k & 1]); }
    void write(const FlagAttribute& attribute, std::size_t k) const { mMap->setBool(attribute.id, (k & 1) != 0); }

private:
    std::shared_ptr<LockedMap> mMap;
};

// Every attribute of the load holds a value before the first read.
template <class Face>
void storeAll(const Face& face) {
    for (const TextAttribute& attribute : kReadTexts) face.write(attribute, 0);
    for (const FlagAttribute& attribute : kReadFlags) face.write(attribute, 0);
    face.write(kWrittenText, 0);
    face.write(kWrittenFlag, 0);
}

// Step i of a thread's load: a write every period-th step (none when period is 0), else a read.
template <class Face>
void step(const Face& face, std::size_t i, std::size_t period) {
    if (period != 0 && i % period == 0) {
        const std::size_t write = i / period;
        if (write % 2 == 0)
            face.write(kWrittenText, write / 2);
        else
            face.write(kWrittenFlag, write / 2);
        return;
    }
    const std::size_t place = i % kReadCycle;
    if (place == kReadCycle - 1) {
        if ((i / kReadCycle) % 2 == 0)
            face.read(kWrittenText);
        else
            face.read(kWrittenFlag);
    } else if (place % 2 == 0) {
        face.read(kReadTexts[place / 2]);
    } else {
        face.read(kReadFlags[place / 2]);
    }
}

struct WriteShare {
    const char* label;
    std::size_t period;
    // What kHeldThreadCount threads are held to against reads alone.
    std::optional<double> held;
};
const WriteShare kShares[] = {{"0.1 %", 1000, std::nullopt}, {"1 %", 100, 0.3}, {"10 %", 10, 0.1}};
constexpr int kThreadCounts[] = {1, 8, 15};
constexpr int kHeldThreadCount = 8;
// As the thread-scaling reads, and for the same reason: threads that start on idle cores.
constexpr double kWindowSeconds = 0.2;
constexpr int kRepetitions = 15;

// Registers the load on face, side's, from each thread count; answers its name.
template <class Face>
std::string registerLoad(const char* side, const Face& face, std::size_t period) {
    const std::string name =
        std::string("mixed/") + side + (period == 0 ? std::string("/reads") : "/writeEvery" + std::to_string(period));
    benchmark::internal::Benchmark* benchmark = measure(
        name, [face] { storeAll(face); }, [face, period](std::size_t i) { step(face, i, period); });
    benchmark->MinTime(kWindowSeconds)->Repetitions(kRepetitions);
    for (const int threads : kThreadCounts) benchmark->Threads(threads);
    return name;
}

std::string threadsText(int threads) { return std::to_string(threads) + (threads == 1 ? " thread" : " threads"); }

}  // namespace

void registerMixedLoadBenchmarks(BenchSession& session) {
    const OnInstance instance(session.remAccess());
    const auto map = std::make_shared<LockedMap>();
    const OnMap onMap(map);
    const std::string storeReads = registerLoad("store", instance, 0);
    const std::string mapReads = registerLoad("map", onMap, 0);
    for (const int threads : kThreadCounts)
        addComparison({"mixed, reads only, " + threadsText(threads) + ", locked map",
                       {storeReads, threads},
                       {mapReads, threads},
                       throughputShown()});
    for (const WriteShare& share : kShares) {
        const std::string store = registerLoad("store", instance, share.period);
        const std::string onTheMap = registerLoad("map", onMap, share.period);
        const std::string label = std::string("mixed, ") + share.label + " writes, ";
        for (const int threads : kThreadCounts) {
            const bool held = share.held && threads == kHeldThreadCount;
            addComparison({label + threadsText(threads),
                           {store, threads},
                           {storeReads, threads},
                           held ? throughputAtLeast(*share.held) : throughputShown()});
            addComparison({label + threadsText(threads) + ", locked map",
                           {store, threads},
                           {onTheMap, threads},
                           throughputShown()});
        }
    }

    Resource* const node = &session.settingsNode();
    const std::int32_t id = kWrittenText.id;
    compareWithFloor(
        "mixed/setText", "store text set, against a locked map", ratioAtMost(1.5, AllocationRule::Unchecked),
        [node, map, id] {
            node->setString(id, kTexts[1], 0);
            map->setString(id, kTexts[1]);
        },
        [node, id](std::size_t i) { node->setString(id, kTexts[i & 1], 0); },
        [map, id](std::size_t i) { map->setString(id, kTexts[i & 1]); });
}

}  // namespace cs2bench
