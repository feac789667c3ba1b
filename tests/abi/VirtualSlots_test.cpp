// The slot order that callers across the library boundary rely on: the forty IRemAccess
// operations in slots 0 to 39, the module's fourteen steps right after IModule's
// destructor, the store operations the plug-in calls in declaration order. Read from
// pointers to members, so moving a declaration fails these tests; the record's layout is
// checked while compiling.
#include <gmock/gmock.h>

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Interfaces/PersistAttributeValue.h"
#include "cs2/IRemAccess.h"
#include "persist/Resource.h"
#include "support/VirtualSlot.h"
#include "vel2/IModule.h"

namespace {

using cs2test::virtualSlot;
using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::Resource;
using kez::iface::vel2::IModule;

using Slots = std::vector<std::pair<const char*, std::optional<std::size_t>>>;
// Pairs the operation's name, turned into a string for failure messages, with the slot read from
// its member pointer. Name and pointer come from one token, so they cannot drift apart.
#define CS2_SLOT(Class, operation) \
    { #operation, virtualSlot(&Class::operation) }

// Every operation sits in the slot firstSlot + its place in the list.
void expectConsecutiveFrom(std::size_t firstSlot, const Slots& slots) {
    // An empty optional equals no number, so an operation without a slot fails here as well as a
    // misplaced one. EXPECT rather than ASSERT lets one run report every misplaced operation.
    for (std::size_t place = 0; place < slots.size(); ++place)
        EXPECT_EQ(slots[place].second, firstSlot + place) << slots[place].first;
}

// The twenty getters take slots 0 to 19 and the twenty setters follow in the same order, so a
// setter lies 20 slots after its getter: getText446 is in slot 0 and setText446 in 20, getFlag550
// in 19 and setFlag550 in 39. A new operation put anywhere but at the end moves those behind it.
TEST(VirtualSlots, RemAccessOperationsFillSlotsZeroToThirtyNineGettersFirst) {
    // Under the Itanium C++ ABI a virtual destructor takes two slots. One declared ahead of the
    // operations would push getText446 from slot 0 to slot 2.
    static_assert(!std::has_virtual_destructor_v<IRemAccess>, "the forty operations are IRemAccess's only virtuals");
    // A data member or a second polymorphic base would make the object larger than one pointer.
    static_assert(sizeof(IRemAccess) == sizeof(void*), "IRemAccess holds nothing but its vtable pointer");
    expectConsecutiveFrom(0, {
                                 CS2_SLOT(IRemAccess, getText446),
                                 CS2_SLOT(IRemAccess, getRenderingIntent449),
                                 CS2_SLOT(IRemAccess, getText447),
                                 CS2_SLOT(IRemAccess, getRenderingIntent450),
                                 CS2_SLOT(IRemAccess, isMonochrome381),
                                 CS2_SLOT(IRemAccess, getFlag485),
                                 CS2_SLOT(IRemAccess, getImageMoireReduction486),
                                 CS2_SLOT(IRemAccess, getFlag481),
                                 CS2_SLOT(IRemAccess, getFlag451),
                                 CS2_SLOT(IRemAccess, getText533),
                                 CS2_SLOT(IRemAccess, getText532),
                                 CS2_SLOT(IRemAccess, getFlag661),
                                 CS2_SLOT(IRemAccess, getOverruleEmbeddedProfileIntent548),
                                 CS2_SLOT(IRemAccess, getOverruleEmbeddedProfileIntent549),
                                 CS2_SLOT(IRemAccess, getText744),
                                 CS2_SLOT(IRemAccess, getText743),
                                 CS2_SLOT(IRemAccess, getText745),
                                 CS2_SLOT(IRemAccess, getMaximumCoveragePriority763),
                                 CS2_SLOT(IRemAccess, getForceBlackOverprint597),
                                 CS2_SLOT(IRemAccess, getFlag550),
                                 CS2_SLOT(IRemAccess, setText446),
                                 CS2_SLOT(IRemAccess, setRenderingIntent449),
                                 CS2_SLOT(IRemAccess, setText447),
                                 CS2_SLOT(IRemAccess, setRenderingIntent450),
                                 CS2_SLOT(IRemAccess, setMonochrome381),
                                 CS2_SLOT(IRemAccess, setFlag485),
                                 CS2_SLOT(IRemAccess, setImageMoireReduction486),
                                 CS2_SLOT(IRemAccess, setFlag481),
                                 CS2_SLOT(IRemAccess, setFlag451),
                                 CS2_SLOT(IRemAccess, setText533),
                                 CS2_SLOT(IRemAccess, setText532),
                                 CS2_SLOT(IRemAccess, setFlag661),
                                 CS2_SLOT(IRemAccess, setOverruleEmbeddedProfileIntent548),
                                 CS2_SLOT(IRemAccess, setOverruleEmbeddedProfileIntent549),
                                 CS2_SLOT(IRemAccess, setText744),
                                 CS2_SLOT(IRemAccess, setText743),
                                 CS2_SLOT(IRemAccess, setText745),
                                 CS2_SLOT(IRemAccess, setMaximumCoveragePriority763),
                                 CS2_SLOT(IRemAccess, setForceBlackOverprint597),
                                 CS2_SLOT(IRemAccess, setFlag550),
                             });
}

// The fourteen steps fill slots 2 to 15: initModule is expected at 2 + 0, connectModule at 2 + 3 =
// 5 and terminateModule at 2 + 13 = 15. The list has the same order as the step table that the
// life cycle is driven from.
TEST(VirtualSlots, ModuleStepsFollowTheDestructorsTwoSlotsInLifeCycleOrder) {
    // The starting slot of 2 rests on this: without a virtual destructor declared first, the steps
    // would begin at slot 0.
    static_assert(std::has_virtual_destructor_v<IModule>);
    // Slots 0 and 1 are the complete and the deleting destructor.
    expectConsecutiveFrom(2, {
                                 CS2_SLOT(IModule, initModule),
                                 CS2_SLOT(IModule, infraRegisterModule),
                                 CS2_SLOT(IModule, registerModule),
                                 CS2_SLOT(IModule, connectModule),
                                 CS2_SLOT(IModule, recoverInternalModule),
                                 CS2_SLOT(IModule, recoverSynchronizeModule),
                                 CS2_SLOT(IModule, recoverCleanupModule),
                                 CS2_SLOT(IModule, startupExternalModule),
                                 CS2_SLOT(IModule, prepareModule),
                                 CS2_SLOT(IModule, startModule),
                                 CS2_SLOT(IModule, stopModule),
                                 CS2_SLOT(IModule, infraStopModule),
                                 CS2_SLOT(IModule, disconnectModule),
                                 CS2_SLOT(IModule, terminateModule),
                             });
}

// Only the relative order is held here, not exact slot numbers. Another virtual function may be
// declared between two of these without failing the test, but swapping two of them does fail it.
TEST(VirtualSlots, StoreOperationsTheLibraryCallsLieInIncreasingSlots) {
    static_assert(std::has_virtual_destructor_v<Resource>);
    const Slots slots = {
        CS2_SLOT(Resource, assign),
        CS2_SLOT(Resource, getResource),
        CS2_SLOT(Resource, hasAttribute),
        CS2_SLOT(Resource, getAttributeValue),
        CS2_SLOT(Resource, getBool),
        CS2_SLOT(Resource, getString),
        CS2_SLOT(Resource, setAttributeValue),
        CS2_SLOT(Resource, setString),
        CS2_SLOT(Resource, setBool),
        CS2_SLOT(Resource, detach),
    };
    // Comparing each entry with its predecessor is enough, since slots that increase from one
    // neighbour to the next increase over the whole list.
    for (std::size_t place = 0; place < slots.size(); ++place) {
        // ASSERT stops the test before an empty optional is dereferenced below. The predecessor's
        // slot is known to be present because the previous round passed this same check.
        ASSERT_TRUE(slots[place].second) << slots[place].first << " is not virtual";
        // The first entry has no predecessor, and place - 1 would wrap around for an unsigned
        // zero.
        if (place > 0) {
            EXPECT_GT(*slots[place].second, *slots[place - 1].second) << slots[place].first;
        }
    }
}

// The record's layout beyond what its header asserts: a plain value starting with mReserved.
static_assert(!std::is_polymorphic_v<RemAttributeValue>);
// A vtable pointer would normally occupy offset 0 and push mReserved back, which is why the record
// must also not be polymorphic.
static_assert(offsetof(RemAttributeValue, mReserved) == 0);

}  // namespace
