// The settings store on each backend, through StoreBackend and through Resource: each kind
// of value reads back as written, a write replaces any kind, each id names one child, the
// reads that cannot answer raise naming node and attribute, a detached handle raises, and
// getRoot needs a registered client.
#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "StoreBackends.h"
#include "StoredValues.h"
#include "persist/StoreError.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::DamagedAttribute;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::StoreError;
using ::testing::HasSubstr;

// One sample of each kind at least, with the edges a backend may lose: an empty text, both
// flags, a record of each end of the 32-bit range.
const StoredValue kSamples[] = {
    std::string("Fogra39 coated"),
    std::string(),
    true,
    false,
    RemAttributeValue(INTENT_SATURATION),
    RemAttributeValue(MAXIMUM_COVERAGE_PRIORITY_RESOLUTION),
    RemAttributeValue::stored(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                              "beyond every enumeration"),
};

// The first sample of each kind, in the order of StoredValue's alternatives.
const StoredValue kOneOfEachKind[] = {kSamples[0], kSamples[2], kSamples[4]};

// Tests that need several attributes count upward from this id, so that no value meets what an
// earlier round of the same test has written.
constexpr std::int32_t kFirstId = 4000;

// Takes two ids per sample, one written through each face, so the seven samples use 4000 to 4013.
// Each id is then read through the face that did not write it, which shows that both address the
// same node and encode values alike.
TEST_P(StoreBackends, EachValueWrittenThroughOneFaceReadsBackThroughTheOther) {
    Resource node = root().getResource(kNodeId, 0);
    BackendNode direct = nodeOf(store());
    std::int32_t id = kFirstId;
    for (const StoredValue& sample : kSamples) {
        SCOPED_TRACE(shown(sample));
        const std::int32_t viaStore = id++;
        const std::int32_t viaResource = id++;
        // Checked before the write, so that the true answer further down can only come from the
        // write made through the backend.
        EXPECT_FALSE(node.hasAttribute(viaStore));
        write(direct, viaStore, sample);
        write(node, viaResource, sample);
        EXPECT_TRUE(node.hasAttribute(viaStore));
        EXPECT_TRUE(direct.hasAttribute(viaResource));
        EXPECT_EQ(shownRead(node, viaStore, sample), shown(sample));
        EXPECT_EQ(shownRead(direct, viaResource, sample), shown(sample));
    }
}

// Runs all 49 ordered pairs of the seven samples, including a value written over itself. A text
// over a record, for example, must leave nothing of the record behind that a later read could trip
// over.
TEST_P(StoreBackends, AWriteReplacesWhateverTheAttributeHeld) {
    BackendNode node = nodeOf(store());
    std::int32_t id = kFirstId;
    for (const StoredValue& held : kSamples) {
        for (const StoredValue& written : kSamples) {
            SCOPED_TRACE(shown(held) + " replaced by " + shown(written));
            write(node, id, held);
            write(node, id, written);
            EXPECT_EQ(shownRead(node, id, written), shown(written));
            // A new attribute for each pair, 4000 to 4048, keeps the outcome of one pair from
            // depending on the pair before it.
            ++id;
        }
    }
}

TEST_P(StoreBackends, EachIdNamesOneChildOfItsParent) {
    const auto rootKey = store().rootKey();
    const auto child = store().child(rootKey, kNodeId);
    // Asking twice for the same child must give an equal key, so a node can be looked up anew at
    // each access instead of being remembered.
    EXPECT_EQ(store().child(rootKey, kNodeId), child);
    EXPECT_NE(store().child(rootKey, kNodeId + 1), child);
    // The id counts only together with its parent: the same number below the child is a different
    // node from the one below the root.
    EXPECT_NE(store().child(child, kNodeId), child);

    const Resource top = root();
    Resource node = top.getResource(kNodeId, 0);
    // Copying a handle does not copy the node. The text set through the copy is read through a
    // third handle, fetched afresh from the root.
    Resource copy = node;
    copy.setString(kFirstId, "shared", 0);
    EXPECT_EQ(top.getResource(kNodeId, 0).getString(kFirstId, 0), "shared");
    // The sibling, the child with the same id and the parent must all stay without the attribute,
    // or a write would have leaked into a neighbouring node.
    EXPECT_FALSE(top.getResource(kNodeId + 1, 0).hasAttribute(kFirstId));
    EXPECT_FALSE(node.getResource(kNodeId, 0).hasAttribute(kFirstId));
    EXPECT_FALSE(top.hasAttribute(kFirstId));
}

// Every read of attribute id of face but one of the kind it holds (none: absent) raises
// DamagedAttribute naming node and attribute, and leaves what it holds.
template <class Face>
void expectRefusedReads(Face& face, const std::string& node, std::int32_t& id) {
    // The counter is passed by reference and advanced by four per call, one absent id and one per
    // kind held. Three calls therefore use 4000 to 4011 without sharing an attribute.
    const std::int32_t absent = id++;
    for (const StoredValue& wanted : kOneOfEachKind) {
        SCOPED_TRACE(node + ", absent, read as " + shown(wanted));
        try {
            readLike(face, absent, wanted);
            // Reached only if the read returned. The failure is recorded without leaving the loop,
            // so the other kinds are still tried.
            ADD_FAILURE() << "read an absent attribute";
        } catch (const DamagedAttribute& error) {
            EXPECT_THAT(error.what(), HasSubstr(node));
            EXPECT_THAT(error.what(), HasSubstr(std::to_string(absent)));
        }
    }
    for (const StoredValue& held : kOneOfEachKind) {
        const std::int32_t holding = id++;
        write(face, holding, held);
        for (const StoredValue& wanted : kOneOfEachKind) {
            // The matching kind is skipped because that read must succeed, which leaves six of the
            // nine combinations to be refused.
            if (wanted.index() == held.index()) continue;
            SCOPED_TRACE(node + ", " + shown(held) + " read as " + shown(wanted));
            try {
                readLike(face, holding, wanted);
                ADD_FAILURE() << "read a value of another kind";
            } catch (const DamagedAttribute& error) {
                EXPECT_THAT(error.what(), HasSubstr(node));
                EXPECT_THAT(error.what(), HasSubstr(std::to_string(holding)));
            }
        }
        // A refused read must not convert or erase the value, so the read of the right kind still
        // has to give it back.
        EXPECT_EQ(shownRead(face, holding, held), shown(held));
    }
}

TEST_P(StoreBackends, AReadOfAnAbsentAttributeOrOfAnotherKindRaisesNamingNodeAndAttribute) {
    std::int32_t id = kFirstId;
    Resource top = root();
    Resource node = top.getResource(kNodeId, 0);
    // Uses the sibling node, so that the number expected in the message differs from the one
    // expected through the Resource.
    BackendNode direct(store(), store().child(store().rootKey(), kNodeId + 1));
    expectRefusedReads(top, "root", id);
    expectRefusedReads(node, "node " + std::to_string(kNodeId), id);
    expectRefusedReads(direct, "node " + std::to_string(kNodeId + 1), id);
}

// One handle operation with the name its error text must contain. The lambdas in the table capture
// nothing, which is what lets them convert to plain function pointers.
struct HandleOperation {
    const char* name;
    void (*call)(Resource& handle);
};

const HandleOperation kHandleOperations[] = {
    {"getResource", [](Resource& handle) { handle.getResource(kNodeId, 0); }},
    {"hasAttribute", [](Resource& handle) { handle.hasAttribute(kFirstId); }},
    {"getAttributeValue", [](Resource& handle) { handle.getAttributeValue(kFirstId, 0); }},
    {"getBool", [](Resource& handle) { handle.getBool(kFirstId, 0); }},
    {"getString", [](Resource& handle) { handle.getString(kFirstId, 0); }},
    {"setAttributeValue",
     [](Resource& handle) { handle.setAttributeValue(kFirstId, RemAttributeValue(INTENT_PERCEPTUAL), 0); }},
    {"setString", [](Resource& handle) { handle.setString(kFirstId, "lost", 0); }},
    {"setBool", [](Resource& handle) { handle.setBool(kFirstId, true, 0); }},
};

// Expects a StoreError from each row for the handle given, and goes on to the next operation after
// a failure, so one run shows every operation that answered.
void expectEveryOperationRefused(Resource& handle) {
    for (const HandleOperation& operation : kHandleOperations) {
        SCOPED_TRACE(operation.name);
        try {
            operation.call(handle);
            ADD_FAILURE() << "an unbound handle answered";
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr(operation.name));
        }
    }
}

TEST_P(StoreBackends, AHandleNotBoundRaisesOnEveryOperationUntilAssigned) {
    const Resource top = root();
    Resource node = top.getResource(kNodeId, 0);
    // Written to 4001 while the handle is bound. The refused operations all aim at 4000, so the
    // two ids tell a kept value from one that slipped through.
    node.setString(kFirstId + 1, "kept", 0);
    // The first detach reports that it released a binding, the second that there was none left;
    // neither raises.
    EXPECT_TRUE(node.detach());
    EXPECT_FALSE(node.detach());
    EXPECT_FALSE(node.isBound());
    expectEveryOperationRefused(node);
    // A default-constructed handle has never been bound and must behave like a detached one.
    Resource unassigned;
    expectEveryOperationRefused(unassigned);

    node.assign(top.getResource(kNodeId, 0));
    EXPECT_EQ(node.getString(kFirstId + 1, 0), "kept");
    // None of the three refused writes may have reached the node, neither at once nor when the
    // handle was bound again.
    EXPECT_FALSE(node.hasAttribute(kFirstId));
}

// Registrations are counted: with two clients, the first unregistration leaves the root reachable
// and the second closes it.
TEST_P(StoreBackends, GetRootNeedsARegisteredClient) {
    try {
        Resource::getRoot();
        ADD_FAILURE() << "getRoot answered without a client";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("client"));
    }
    Resource::RegisterPersistClient("color");
    Resource::RegisterPersistClient("viewer");
    Resource top = Resource::getRoot();
    top.setBool(kFirstId, true, 0);
    // Read directly from the backend under test, which shows that getRoot leads to this store and
    // to its root node.
    EXPECT_TRUE(store().getBool(store().rootKey(), kFirstId));

    Resource::UnregisterPersistClient();
    EXPECT_TRUE(Resource::getRoot().getBool(kFirstId, 0));
    Resource::UnregisterPersistClient();
    // One more unregistration than registrations, which must pass without raising.
    Resource::UnregisterPersistClient();
    EXPECT_THROW(Resource::getRoot(), StoreError);
    // The client is needed only to obtain a root; a handle fetched earlier goes on reading after
    // the last client has left.
    EXPECT_TRUE(top.getBool(kFirstId, 0));
}

}  // namespace
}  // namespace platformtest
