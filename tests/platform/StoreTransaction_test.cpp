// Transactions on each backend: the writes of a writing transaction all land on commit, and
// none when it ends uncommitted (the previous values and kinds come back); a reading
// transaction reads the committed state and, however it ends, leaves the store to writers.
#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "StoreBackends.h"
#include "StoredValues.h"
#include "persist/PersistControl.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::StoreTransaction;

constexpr std::int32_t kText = 4001;
constexpr std::int32_t kFlag = 4002;
constexpr std::int32_t kRecord = 4003;
constexpr std::int32_t kAdded = 4004;
constexpr std::int32_t kChildId = 7;
constexpr const char* kChildText = "in a new child";

struct Attribute {
    std::int32_t id;
    StoredValue value;
};

const Attribute kBefore[] = {
    {kText, std::string("before")},
    {kFlag, false},
    {kRecord, RemAttributeValue(INTENT_PERCEPTUAL)},
};

// Each kind changed to another, and an attribute that was absent.
const Attribute kChanges[] = {
    {kText, true},
    {kFlag, RemAttributeValue(COLORMODE_GRAY)},
    {kRecord, RemAttributeValue(BLACKOVERPRINT_TEXT)},
    {kAdded, std::string("added")},
};

template <std::size_t N>
void writeAll(Resource& node, const Attribute (&attributes)[N]) {
    for (const Attribute& attribute : attributes) write(node, attribute.id, attribute.value);
}

template <class Face, std::size_t N>
void expectHolds(const Face& node, const Attribute (&attributes)[N]) {
    for (const Attribute& attribute : attributes) {
        SCOPED_TRACE("attribute " + std::to_string(attribute.id));
        EXPECT_EQ(shownRead(node, attribute.id, attribute.value), shown(attribute.value));
    }
}

// The changes, and a text in a child made for it.
void writeChanges(Resource& node) {
    writeAll(node, kChanges);
    node.getResource(kChildId, 0).setString(kText, kChildText, 0);
}

TEST_P(StoreBackends, AllWritesOfACommittedTransactionLand) {
    Resource node = root().getResource(kNodeId, 0);
    writeAll(node, kBefore);
    {
        StoreTransaction transaction(storePointer());
        writeChanges(node);
        transaction.commit();
    }
    expectHolds(node, kChanges);
    const auto other = reopened();
    const BackendNode seen = nodeOf(*other);
    expectHolds(seen, kChanges);
    EXPECT_EQ(BackendNode(*other, other->child(other->child(other->rootKey(), kNodeId), kChildId)).getString(kText, 0),
              kChildText);
}

TEST_P(StoreBackends, NoWriteOfATransactionEndedUncommittedLands) {
    Resource node = root().getResource(kNodeId, 0);
    writeAll(node, kBefore);
    {
        StoreTransaction transaction(storePointer());
        writeChanges(node);
    }
    const auto other = reopened();
    const BackendNode seen = nodeOf(*other);
    expectHolds(node, kBefore);
    expectHolds(seen, kBefore);
    EXPECT_FALSE(node.hasAttribute(kAdded));
    EXPECT_FALSE(seen.hasAttribute(kAdded));
    EXPECT_FALSE(node.getResource(kChildId, 0).hasAttribute(kText));

    // The store takes the next transaction.
    StoreTransaction next(storePointer());
    writeAll(node, kChanges);
    next.commit();
    expectHolds(seen, kChanges);
}

TEST_P(StoreBackends, AReadingTransactionReadsTheCommittedStateAndLeavesTheStoreToWriters) {
    Resource node = root().getResource(kNodeId, 0);
    writeAll(node, kBefore);
    const auto reader = reopened();
    const BackendNode seen = nodeOf(*reader);
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "committed" : "ended uncommitted");
        {
            StoreTransaction reading(reader, StoreTransaction::Kind::Reading);
            expectHolds(seen, kBefore);
            if (commits) reading.commit();
        }
        const std::string written = commits ? "after a committed read" : "after an uncommitted read";
        StoreTransaction writing(storePointer());
        node.setString(kText, written, 0);
        writing.commit();
        EXPECT_EQ(seen.getString(kText, 0), written);
        writeAll(node, kBefore);
    }
}

}  // namespace
}  // namespace platformtest
