// Eight threads calling all forty operations through the published instance at once, each
// writing only attributes of its own: afterwards every attribute holds the last value its
// owning thread wrote, and no call failed. Meant to run under ThreadSanitizer too.
#include <gmock/gmock.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cs2/Cs2Control.h"
#include "persist/PersistControl.h"
#include "support/PluginFixture.h"
#include "support/ScratchDirectory.h"

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
namespace persist = kez::ctlrsvc::persistlib;

constexpr int kThreads = 8;

// One setting: how round k writes it, and how it reads back as text.
struct Setting {
    void (*write)(IRemAccess&, int round);
    std::string (*read)(IRemAccess&);
    std::string (*expected)(int round);
};

std::string textFor(int round) { return "round " + std::to_string(round); }
std::string flagFor(int round) { return round % 2 == 1 ? "1" : "0"; }

template <void (IRemAccess::*setter)(const std::string&), std::string (IRemAccess::*getter)()>
constexpr Setting text() {
    return {[](IRemAccess& a, int k) { (a.*setter)(textFor(k)); }, [](IRemAccess& a) { return (a.*getter)(); },
            &textFor};
}

template <void (IRemAccess::*setter)(bool), bool (IRemAccess::*getter)()>
constexpr Setting flag() {
    return {[](IRemAccess& a, int k) { (a.*setter)(k % 2 == 1); },
            [](IRemAccess& a) { return std::string((a.*getter)() ? "1" : "0"); }, &flagFor};
}

// Enumerations cycle through their values 0 to count - 1.
template <class E, int count, void (IRemAccess::*setter)(E), E (IRemAccess::*getter)()>
constexpr Setting enumerated() {
    return {[](IRemAccess& a, int k) { (a.*setter)(static_cast<E>(k % count)); },
            [](IRemAccess& a) { return std::to_string(static_cast<int>((a.*getter)())); },
            [](int k) { return std::to_string(k % count); }};
}

using I = IRemAccess;
const Setting kSettings[] = {
    text<&I::setText446, &I::getText446>(),
    enumerated<I::RenderingIntent, 4, &I::setRenderingIntent449, &I::getRenderingIntent449>(),
    text<&I::setText447, &I::getText447>(),
    enumerated<I::RenderingIntent, 4, &I::setRenderingIntent450, &I::getRenderingIntent450>(),
    flag<&I::setMonochrome381, &I::isMonochrome381>(),
    flag<&I::setFlag485, &I::getFlag485>(),
    enumerated<I::ImageMoireReduction, 4, &I::setImageMoireReduction486, &I::getImageMoireReduction486>(),
    flag<&I::setFlag481, &I::getFlag481>(),
    flag<&I::setFlag451, &I::getFlag451>(),
    text<&I::setText533, &I::getText533>(),
    text<&I::setText532, &I::getText532>(),
    flag<&I::setFlag661, &I::getFlag661>(),
    enumerated<I::OverruleEmbeddedProfileIntent, 3, &I::setOverruleEmbeddedProfileIntent548,
               &I::getOverruleEmbeddedProfileIntent548>(),
    enumerated<I::OverruleEmbeddedProfileIntent, 3, &I::setOverruleEmbeddedProfileIntent549,
               &I::getOverruleEmbeddedProfileIntent549>(),
    text<&I::setText744, &I::getText744>(),
    text<&I::setText743, &I::getText743>(),
    text<&I::setText745, &I::getText745>(),
    enumerated<I::MaximumCoveragePriority, 2, &I::setMaximumCoveragePriority763, &I::getMaximumCoveragePriority763>(),
    enumerated<I::ForceBlackOverprint, 4, &I::setForceBlackOverprint597, &I::getForceBlackOverprint597>(),
    flag<&I::setFlag550, &I::getFlag550>(),
};
constexpr int kSettingCount = sizeof kSettings / sizeof kSettings[0];

// Setting s belongs to thread s % kThreads.
void runThread(IRemAccess& access, int thread, int rounds, std::atomic<int>& failures) {
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < kSettingCount; ++s) {
            try {
                if (s % kThreads == thread) kSettings[s].write(access, round);
                kSettings[s].read(access);
            } catch (...) {
                ++failures;
            }
        }
    }
}

// A store to run on (a file store in the test's own directory), and how many rounds: every
// write to the file store is a durable commit.
struct StoreCase {
    const char* name;
    std::shared_ptr<persist::StoreBackend> (*open)(const cs2test::ScratchDirectory& directory);
    int rounds;
};

const StoreCase kStores[] = {
    {"Memory", [](const cs2test::ScratchDirectory&) { return persist::openMemoryStore(); }, 400},
    {"Sqlite",
     [](const cs2test::ScratchDirectory& directory) {
         return std::shared_ptr<persist::StoreBackend>(
             persist::openSqliteStore(directory.file("cs2-concurrent-access.db")).backend);
     },
     100},
};

void PrintTo(const StoreCase& store, std::ostream* out) { *out << store.name; }

// The store's directory: a base made before the plug-in fixture and removed after it,
// once the fixture has let go of the store.
class WithScratchDirectory {
protected:
    const cs2test::ScratchDirectory mScratch;
};

class ConcurrentAccess : public WithScratchDirectory,
                         public cs2test::PluginFixture,
                         public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ConcurrentAccess, EightThreadsOnDisjointAttributesEachLeaveTheirLastWrite) {
    const int rounds = GetParam().rounds;
    persist::Store::use(GetParam().open(mScratch));
    module().initModule();
    const std::shared_ptr<IRemAccess> instance = kez::ctlrsvc::cs2::publishedInstance();
    IRemAccess& access = *instance;
    for (const Setting& setting : kSettings) setting.write(access, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(runThread, std::ref(access), t, rounds, std::ref(failures));
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures.load(), 0);
    for (int s = 0; s < kSettingCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(kSettings[s].read(access), kSettings[s].expected(rounds - 1));
    }
    const int calls = (kThreads + 1) * rounds * kSettingCount;
    RecordProperty("calls", calls);
    std::printf("concurrent access on %s: %d threads, %d calls\n", GetParam().name, kThreads, calls);
}

INSTANTIATE_TEST_SUITE_P(OnEachStore, ConcurrentAccess, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
