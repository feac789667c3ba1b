// Power cuts at random moments, played by PowerCutVfs under the store: after each cut the
// store opens, passes SQLite's integrity check, and holds every write acknowledged before
// the cut (the step in flight may have landed, a transaction wholly or not at all); so too
// while a long text's write folds the log into the file and cuts the log back; a cut while
// a store is first made leaves no store or an intact one with the factory settings.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PowerCutVfs.h"
#include "persist/PersistControl.h"
#include "support/ScratchDirectory.h"
#include "support/StoreIntegrity.h"

namespace {

using cs2test::integrityOf;

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::StoreBackend;
using Figures = VolatileDisk::Figures;

constexpr int kCutsDuringWrites = 200;
constexpr int kCutsDuringCreation = 200;
constexpr int kCutsDuringFolds = 200;
// A text whose write alone (the text and its history) fills the log with more pages than it
// keeps after a fold.
constexpr std::size_t kLogFillingText = 1024 * 1024;
constexpr std::int32_t kFoldedAttribute = 446;
// A round of writing meets its cut within this many writes, syncs, truncations and
// deletions: a few dozen steps over several openings of the store.
constexpr std::uint64_t kMostOperations = 400;
constexpr const char* kStoreFile = "cs2-power-loss.db";
constexpr const char* kSeedVariable = "CS2_POWER_LOSS_SEED";
constexpr std::int32_t kRecordType = 94;
constexpr std::size_t kProblemsShown = 5;

std::string recordValue(std::int32_t type, std::int32_t number, const std::string& text) {
    return std::to_string(type) + '/' + std::to_string(number) + '/' + text;
}

// How the test reads an attribute of one kind and, for the kinds it writes, writes write
// number n with text, all as one text to compare.
struct Kind {
    std::string (*read)(StoreBackend&, NodeKey, std::int32_t id);
    void (*write)(StoreBackend&, NodeKey, std::int32_t id, std::int32_t n, const std::string& text);
    std::string (*written)(std::int32_t n, const std::string& text);
};

constexpr Kind kText = {[](StoreBackend& store, NodeKey node, std::int32_t id) { return store.getString(node, id); },
                        [](StoreBackend& store, NodeKey node, std::int32_t id, std::int32_t, const std::string& text) {
                            store.setString(node, id, text);
                        },
                        [](std::int32_t, const std::string& text) { return text; }};
constexpr Kind kRecord = {
    [](StoreBackend& store, NodeKey node, std::int32_t id) {
        const RemAttributeValue record = store.getRecord(node, id);
        return recordValue(record.mValueType, record.mEnumValue, record.mText);
    },
    [](StoreBackend& store, NodeKey node, std::int32_t id, std::int32_t n, const std::string& text) {
        store.setRecord(node, id, RemAttributeValue::stored(kRecordType, n, text));
    },
    [](std::int32_t n, const std::string& text) { return recordValue(kRecordType, n, text); }};
constexpr Kind kFlag = {[](StoreBackend& store, NodeKey node, std::int32_t id) {
                            return std::string(store.getBool(node, id) ? "true" : "false");
                        },
                        nullptr, nullptr};

struct Attribute {
    std::int32_t id;
    const Kind* kind;
};

// The settings node's twenty attributes.
constexpr Attribute kAttributes[] = {
    {446, &kText}, {449, &kRecord}, {447, &kText}, {450, &kRecord}, {381, &kRecord}, {485, &kFlag},   {486, &kRecord},
    {481, &kFlag}, {451, &kFlag},   {533, &kText}, {532, &kText},   {661, &kFlag},   {548, &kRecord}, {549, &kRecord},
    {744, &kText}, {743, &kText},   {745, &kText}, {763, &kRecord}, {597, &kRecord}, {550, &kFlag},
};

using Snapshot = std::map<std::int32_t, std::string>;  // by attribute id

NodeKey settingsNodeOf(StoreBackend& store) { return store.child(store.child(store.rootKey(), 171), 134); }

Snapshot snapshotOf(StoreBackend& store) {
    const NodeKey node = settingsNodeOf(store);
    Snapshot values;
    for (const Attribute& attribute : kAttributes)
        values[attribute.id] =
            store.hasAttribute(node, attribute.id) ? attribute.kind->read(store, node, attribute.id) : "(absent)";
    return values;
}

std::string shortened(const std::string& value) {
    constexpr std::size_t kShown = 24;
    return '"' + value.substr(0, kShown) + (value.size() > kShown ? "...\"" : "\"");
}

// "holds H where A was acknowledged", with the first byte that differs where the beginnings agree.
std::string mismatch(std::int32_t id, const std::string& held, const std::string& acknowledged) {
    const auto differ = std::mismatch(held.begin(), held.end(), acknowledged.begin(), acknowledged.end());
    const std::string where = shortened(held) == shortened(acknowledged)
                                  ? " (first differing at byte " + std::to_string(differ.first - held.begin()) + ")"
                                  : "";
    return "attribute " + std::to_string(id) + " holds " + shortened(held) + " where " + shortened(acknowledged) +
           " was acknowledged" + where + "; ";
}

// What the writes of a round left acknowledged, and the step in flight, whose writes land
// together (once committing) or not at all.
class Acknowledged {
public:
    explicit Acknowledged(Snapshot values) : mValues(std::move(values)) {}

    void begin(bool committing) {
        mStep.clear();
        mCommitting = committing;
    }
    void writing(std::int32_t id, std::string value) { mStep[id] = std::move(value); }
    void committing() { mCommitting = true; }
    void acknowledge() {
        for (const auto& [id, value] : mStep) mValues[id] = value;
        mWrites += static_cast<long>(mStep.size());
        mStep.clear();
    }
    long writes() const noexcept { return mWrites; }

    // What a store holding stored after a cut lost or got wrong; empty when nothing.
    std::string problemsWith(const Snapshot& stored) const {
        std::string problems;
        std::size_t landed = 0;
        for (const auto& [id, value] : mValues) {
            const std::string& held = stored.at(id);
            const auto inFlight = mStep.find(id);
            if (inFlight != mStep.end() && held == inFlight->second) {
                ++landed;
            } else if (held != value) {
                problems += mismatch(id, held, value);
            }
        }
        if (landed > 0 && !mCommitting) problems += "writes of a transaction never committed landed; ";
        if (landed > 0 && landed < mStep.size())
            problems +=
                std::to_string(landed) + " of a transaction's " + std::to_string(mStep.size()) + " writes landed; ";
        return problems;
    }

private:
    Snapshot mValues;
    Snapshot mStep;
    bool mCommitting = false;
    long mWrites = 0;
};

// The text of write number n: every fifth or so a long one, kept on overflow pages.
std::string textOf(std::int32_t n, std::mt19937& random) {
    const bool isLong = std::uniform_int_distribution<int>(0, 4)(random) == 0;
    const int length = std::uniform_int_distribution<int>(isLong ? 1000 : 1, isLong ? 9000 : 60)(random);
    return "write " + std::to_string(n) + ' ' +
           std::string(static_cast<std::size_t>(length), static_cast<char>('a' + n % 26));
}

std::vector<const Attribute*> someWritten(int count, std::mt19937& random) {
    std::vector<const Attribute*> chosen;
    for (const Attribute& attribute : kAttributes)
        if (attribute.kind->write != nullptr) chosen.push_back(&attribute);
    std::shuffle(chosen.begin(), chosen.end(), random);
    chosen.resize(static_cast<std::size_t>(count));
    return chosen;
}

// Opens the store at path again and again, each time for a few steps (one write, or a
// transaction of two or three), until it raises; answers what it raised.
std::string writeUntilItRaises(const std::string& path, Acknowledged& acknowledged, std::mt19937& random) {
    std::uniform_int_distribution<int> steps(1, 8);
    std::uniform_int_distribution<int> grouped(0, 3);
    std::uniform_int_distribution<int> groupSize(2, 3);
    std::int32_t n = 0;
    try {
        for (;;) {
            const auto opened = openSqliteStore(path).backend;
            StoreBackend& store = *opened;
            const NodeKey node = settingsNodeOf(store);
            for (int step = steps(random); step > 0; --step) {
                const bool transaction = grouped(random) == 0;
                acknowledged.begin(!transaction);
                if (transaction) store.beginTransaction();
                for (const Attribute* attribute : someWritten(transaction ? groupSize(random) : 1, random)) {
                    const std::string text = textOf(++n, random);
                    acknowledged.writing(attribute->id, attribute->kind->written(n, text));
                    attribute->kind->write(store, node, attribute->id, n, text);
                }
                if (transaction) {
                    acknowledged.committing();
                    store.commitTransaction();
                }
                acknowledged.acknowledge();
            }
        }
    } catch (const std::exception& raised) {
        return raised.what();
    }
}

// Opens the store at path and writes a text that fills the log, so that its commit folds
// the log into the file and cuts it back, then a short one into the log begun anew.
void writeAndFoldTheLog(const std::string& path, Acknowledged& acknowledged) {
    const auto opened = openSqliteStore(path).backend;
    const NodeKey node = settingsNodeOf(*opened);
    for (const std::string& text : {std::string(kLogFillingText, 'f'), std::string("after the fold")}) {
        acknowledged.begin(true);
        acknowledged.writing(kFoldedAttribute, text);
        opened->setString(node, kFoldedAttribute, text);
        acknowledged.acknowledge();
    }
}

// SQLite's verdict on every page of the file, through a connection that only reads.
// The store at path opened after a cut: whether it had to be made anew, what it holds, and
// SQLite's verdict on its pages; or what opening it raised.
struct Reopened {
    std::string raised;
    bool created = false;
    Snapshot values;
    std::string integrity;
};

Reopened reopen(const std::string& path) {
    Reopened reopened;
    try {
        const auto opened = openSqliteStore(path);
        reopened.created = opened.created;
        reopened.values = snapshotOf(*opened.backend);
    } catch (const std::exception& raised) {
        reopened.raised = raised.what();
    }
    reopened.integrity = integrityOf(path);
    return reopened;
}

// What is wrong with the store found after a cut, given what it may hold.
std::string problemsOf(const Reopened& reopened, const Acknowledged& expected) {
    if (!reopened.raised.empty()) return "the store cannot be opened: " + reopened.raised;
    std::string problems;
    if (reopened.integrity != "ok") problems += "integrity check: " + reopened.integrity + "; ";
    return problems + expected.problemsWith(reopened.values);
}

constexpr std::pair<const char*, long Figures::*> kFigures[] = {
    {"writes_kept", &Figures::writesKept},           {"writes_dropped", &Figures::writesDropped},
    {"writes_torn", &Figures::writesTorn},           {"truncations_undone", &Figures::truncationsUndone},
    {"growth_lost", &Figures::growthLost},           {"deletions_undone", &Figures::deletionsUndone},
    {"creations_undone", &Figures::creationsUndone},
};

std::string described(const Figures& figures) {
    std::string text;
    for (const auto& [name, member] : kFigures)
        text += (text.empty() ? "" : " ") + std::string(name) + '=' + std::to_string(figures.*member);
    return text;
}

std::uint32_t chosenSeed() {
    const char* chosen = std::getenv(kSeedVariable);
    return chosen != nullptr && *chosen != '\0' ? static_cast<std::uint32_t>(std::stoul(chosen))
                                                : std::random_device()();
}

class PowerLoss : public ::testing::Test {
protected:
    PowerLoss() : mSeed(chosenSeed()), mRandom(mSeed) {}

    void TearDown() override {
        std::string shown;
        for (std::size_t i = 0; i < std::min(kProblemsShown, mProblems.size()); ++i) shown += mProblems[i] + '\n';
        if (!mProblems.empty())
            ADD_FAILURE() << mProblems.size() << " cuts lost something (seed " << mSeed << "; " << kSeedVariable
                          << " repeats it), the first:\n"
                          << shown;
    }

    // What the store at path holds, read (and made where missing) with the power on.
    Snapshot snapshotAt(const std::string& path) {
        const auto opened = openSqliteStore(path).backend;
        StoreBackend& store = *opened;
        return snapshotOf(store);
    }

    // Applies the cut to the files, opens the store at path again and notes what is wrong
    // with it: a store that mustExist may not be made anew.
    Reopened checkAfterCut(int cut, std::uint64_t cutAt, const std::string& path, const Acknowledged& expected,
                           bool mustExist) {
        const Figures figures = mVfs.restorePower(mRandom);
        mFigures += figures;
        const Reopened reopened = reopen(path);
        std::string problems = problemsOf(reopened, expected);
        if (reopened.raised.empty() && reopened.created && mustExist) problems += "the store was gone and made anew; ";
        if (!problems.empty())
            mProblems.push_back("cut " + std::to_string(cut) + " at operation " + std::to_string(cutAt) + " (" +
                                described(figures) + "): " + problems);
        return reopened;
    }

    void recordFigures(int cuts) {
        RecordProperty("cuts", cuts);
        for (const auto& [name, member] : kFigures) RecordProperty(name, static_cast<int>(mFigures.*member));
    }

    PowerCutVfs mVfs;  // first: it outlives every connection
    const cs2test::ScratchDirectory mScratch;
    const std::uint32_t mSeed;
    std::mt19937 mRandom;
    Figures mFigures;
    std::vector<std::string> mProblems;
};

TEST_F(PowerLoss, EveryAcknowledgedWriteSurvivesACutWhileWriting) {
    const std::string original = mScratch.file(kStoreFile);
    const Snapshot factory = snapshotAt(original);
    long acknowledgedWrites = 0;
    for (int cut = 1; cut <= kCutsDuringWrites; ++cut) {
        const cs2test::ScratchDirectory round;
        const std::string path = round.file(kStoreFile);
        std::filesystem::copy_file(original, path);
        Acknowledged acknowledged(factory);
        const std::uint64_t cutAt = std::uniform_int_distribution<std::uint64_t>(1, kMostOperations)(mRandom);
        mVfs.arm(cutAt);
        const std::string raised = writeUntilItRaises(path, acknowledged, mRandom);
        ASSERT_TRUE(mVfs.powerIsCut()) << "the store raised with the power on: " << raised;
        acknowledgedWrites += acknowledged.writes();
        checkAfterCut(cut, cutAt, path, acknowledged, true);
    }
    recordFigures(kCutsDuringWrites);
    RecordProperty("acknowledged_writes", static_cast<int>(acknowledgedWrites));
    std::printf("power loss while writing: %d cuts (seed %u), %ld acknowledged writes checked; %s\n", kCutsDuringWrites,
                mSeed, acknowledgedWrites, described(mFigures).c_str());
}

TEST_F(PowerLoss, EveryAcknowledgedWriteSurvivesACutWhileTheLogIsFoldedIntoTheFile) {
    const std::string original = mScratch.file(kStoreFile);
    const Snapshot factory = snapshotAt(original);
    // How many writes, syncs, truncations and deletions a round takes with the power on.
    std::uint64_t round = 0;
    {
        const cs2test::ScratchDirectory measured;
        std::filesystem::copy_file(original, measured.file(kStoreFile));
        Acknowledged acknowledged(factory);
        mVfs.arm(PowerCutVfs::kNever);
        writeAndFoldTheLog(measured.file(kStoreFile), acknowledged);
        round = mVfs.operations();
        mVfs.disarm();
    }
    for (int cut = 1; cut <= kCutsDuringFolds; ++cut) {
        const cs2test::ScratchDirectory scratch;
        const std::string path = scratch.file(kStoreFile);
        std::filesystem::copy_file(original, path);
        Acknowledged acknowledged(factory);
        const std::uint64_t cutAt = std::uniform_int_distribution<std::uint64_t>(1, round)(mRandom);
        mVfs.arm(cutAt);
        try {
            writeAndFoldTheLog(path, acknowledged);
        } catch (const std::exception&) {
            // The cut; the rest of this round looks at what it left.
        }
        ASSERT_TRUE(mVfs.powerIsCut()) << "a round took fewer than " << cutAt << " operations";
        checkAfterCut(cut, cutAt, path, acknowledged, true);
    }
    recordFigures(kCutsDuringFolds);
    std::printf("power loss while the log is folded: %d cuts (seed %u) within a round's %llu operations; %s\n",
                kCutsDuringFolds, mSeed, static_cast<unsigned long long>(round), described(mFigures).c_str());
}

TEST_F(PowerLoss, ACutWhileAStoreIsMadeLeavesNoStoreOrAnIntactOne) {
    // How many writes, syncs, truncations and deletions making a store (and nothing more) takes.
    const std::string reference = mScratch.file(kStoreFile);
    mVfs.arm(PowerCutVfs::kNever);
    openSqliteStore(reference);
    const std::uint64_t making = mVfs.operations();
    mVfs.disarm();
    const Snapshot factory = snapshotAt(reference);
    int noStore = 0;
    int intact = 0;
    for (int cut = 1; cut <= kCutsDuringCreation; ++cut) {
        const cs2test::ScratchDirectory round;
        const std::string path = round.file(kStoreFile);
        const std::uint64_t cutAt = std::uniform_int_distribution<std::uint64_t>(1, making)(mRandom);
        mVfs.arm(cutAt);
        bool made = false;
        try {
            openSqliteStore(path);
            made = true;
        } catch (const std::exception&) {
            // The cut; the rest of this round looks at what it left.
        }
        ASSERT_TRUE(mVfs.powerIsCut()) << "making a store took fewer than " << cutAt << " operations";
        // A store whose making returned is acknowledged.
        const Reopened reopened = checkAfterCut(cut, cutAt, path, Acknowledged(factory), made);
        if (reopened.raised.empty()) ++(reopened.created ? noStore : intact);
    }
    recordFigures(kCutsDuringCreation);
    RecordProperty("left_no_store", noStore);
    RecordProperty("left_intact_store", intact);
    std::printf(
        "power loss while making a store: %d cuts (seed %u) within its %llu operations: %d left no store, "
        "%d an intact store; %s\n",
        kCutsDuringCreation, mSeed, static_cast<unsigned long long>(making), noStore, intact,
        described(mFigures).c_str());
}

}  // namespace
