/*
 * Checks what constructing a RemAccess does to the persistence store, once in full and once with a
 * store call failing midway. Both tests compare the recorded persist calls in order and then the
 * list of registered clients.
 */
#include <gmock/gmock.h>

#include "ctlrsvc/RemAccess.h"
#include "persist/PersistControl.h"
#include "support/ExpectedCalls.h"
#include "support/PlatformFixture.h"

namespace {

using kez::calls::InjectedFault;
using kez::calls::ScopedFault;
using kez::ctlrsvc::cs2::RemAccess;
using kez::ctlrsvc::persistlib::Store;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class RemAccessConstruction : public cs2test::PlatformFixture {};

TEST_F(RemAccessConstruction, RegistersThenBindsToNode134Under171AndDropsTemporariesNewestFirst) {
    // Still alive when the calls are read, so nothing from its own destruction is in the list.
    RemAccess access;
    EXPECT_THAT(calls("persist."), ElementsAreArray(cs2test::remAccessConstructionCalls()));
    EXPECT_THAT(Store::clients(), ElementsAre("color"));
}

TEST_F(RemAccessConstruction, StoreFailureOnTheSettingsNodeLeavesTheClientRegistered) {
    // The 2 picks the second getResource call: the first, for node 171, succeeds and the one for
    // 134 throws. The resources already held are then released in reverse order.
    const ScopedFault fault("persist.getResource", 2);
    EXPECT_THROW(RemAccess{}, InjectedFault);
    EXPECT_THAT(
        calls("persist."),
        ElementsAre("persist.Resource", "persist.RegisterPersistClient name=color", "persist.getRoot",
                    "persist.getResource node=root id=171 flags=0", "persist.getResource node=171 id=134 flags=0",
                    "persist.~Resource node=171", "persist.~Resource node=root", "persist.~Resource node=none"));
    EXPECT_THAT(Store::clients(), ElementsAre("color"));
}

}  // namespace
