// The plug-in's module through the call log: what each step creates, publishes, destroys
// and confirms, in which order, also when a callee raises; and unloading, with the instance
// still published or still held by the colour server.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "cs2/Cs2Control.h"
#include "persist/PersistControl.h"
#include "support/ExpectedCalls.h"
#include "support/PluginFixture.h"
#include "vel2/Module.h"
#include "vel2/Vel2Control.h"

namespace {

using cs2test::joined;
using cs2test::remAccessConstructionCalls;
using kez::calls::InjectedFault;
using kez::calls::ScopedFault;
using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::Store;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The object's death shows in the log as the destruction of the node handle it owns.
const std::string kObjectDestroyed = "persist.~Resource node=134";
// The count of two means that a second reference exists while setInstance runs: the module keeps
// its own and hands another over.
const std::vector<std::string> kPublishedAndConfirmed = {"cs2.setInstance use_count=2", "vel2.confirmInitModule"};
// The client leaves before the node handle is detached, and the confirmation comes last, once both
// have succeeded.
const std::vector<std::string> kDisconnectedAndConfirmed = {"persist.UnregisterPersistClient",
                                                            "persist.detach node=134", "vel2.confirmDisconnectModule"};

class ModuleLifecycle : public cs2test::PluginFixture {};

// The plug-in's exported lookup must agree with the framework's registry, also for names that are
// not registered. The match is exact: the name without its " Module" ending finds nothing.
TEST_F(ModuleLifecycle, GetVel2ModuleAnswersAsTheFrameworkDoesForAnyName) {
    for (const std::string name : {"CS2_RemAccess Module", "CS2_RemAccess", ""})
        EXPECT_EQ(plugin().module(name), kez::iface::vel2::Module::GetModule(name)) << name;
    EXPECT_EQ(plugin().module("CS2_RemAccess Module"), &module());
    EXPECT_EQ(plugin().module("CS2_RemAccess"), nullptr);
}

TEST_F(ModuleLifecycle, InitialiseCreatesAndPublishesTheObjectBeforeConfirming) {
    module().initModule();
    EXPECT_THAT(calls(), ElementsAreArray(joined(remAccessConstructionCalls(), kPublishedAndConfirmed)));
    EXPECT_NE(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    EXPECT_THAT(Store::clients(), ElementsAre("color"));
}

TEST_F(ModuleLifecycle, SecondInitialiseReplacesTheObjectWhichDiesWhenTheColourServerLetsGo) {
    module().initModule();
    // A plain pointer on purpose. A shared one would keep the first object alive, and its
    // destruction would be missing from the log below.
    const IRemAccess* first = kez::ctlrsvc::cs2::publishedInstance().get();
    clearCalls();
    module().initModule();
    // The module drops the first object before publishing the second; the colour server's
    // reference keeps it alive until setInstance replaces it.
    EXPECT_THAT(calls(),
                ElementsAreArray(joined(remAccessConstructionCalls(),
                                        {"cs2.setInstance use_count=2", kObjectDestroyed, "vel2.confirmInitModule"})));
    // The addresses must differ because the second object is constructed while the first still
    // exists.
    EXPECT_NE(kez::ctlrsvc::cs2::publishedInstance().get(), first);
    // Each initialise registers a client again and the replaced object does not take its
    // registration back, hence two entries.
    EXPECT_THAT(Store::clients(), ElementsAre("color", "color"));
}

// Without an object there is nothing to destroy, but the withdrawal and the confirmation still
// happen on each call.
TEST_F(ModuleLifecycle, TerminateBeforeAnyInitialiseWithdrawsAndConfirmsEachTime) {
    module().terminateModule();
    module().terminateModule();
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance", "vel2.confirmTerminateModule", "cs2.resetInstance",
                                     "vel2.confirmTerminateModule"));
}

TEST_F(ModuleLifecycle, TerminateDestroysTheObjectBeforeConfirmingOnceTheColourServerHasLetGo) {
    module().initModule();
    clearCalls();
    module().terminateModule();
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance", kObjectDestroyed, "vel2.confirmTerminateModule"));
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    // Terminate leaves the client registered; only disconnect removes it. A host that skips
    // disconnect therefore leaves "color" behind.
    EXPECT_THAT(Store::clients(), ElementsAre("color"));
}

TEST_F(ModuleLifecycle, TerminateLeavesAnObjectAliveThatTheColourServerStillHolds) {
    module().initModule();
    // This copy plays the part of a colour server that is still using the instance.
    std::shared_ptr<IRemAccess> held = kez::ctlrsvc::cs2::publishedInstance();
    clearCalls();
    module().terminateModule();
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance", "vel2.confirmTerminateModule"));
    held.reset();
    // The log was not cleared in between, so the destruction appears after the confirmation: it
    // happens when the last holder lets go, not at terminate.
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance", "vel2.confirmTerminateModule", kObjectDestroyed));
}

TEST_F(ModuleLifecycle, DisconnectUnregistersAndDetachesAndTheObjectStaysPublished) {
    module().initModule();
    clearCalls();
    module().disconnectModule();
    EXPECT_THAT(calls(), ElementsAreArray(kDisconnectedAndConfirmed));
    EXPECT_NE(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    EXPECT_THAT(Store::clients(), ElementsAre());
}

TEST_F(ModuleLifecycle, DisconnectWithNothingInitialisedStillUnregistersAndConfirms) {
    // Registered by hand, as no initialise has run, so that the unregistration has a visible
    // effect. No detach is logged, since there is no object whose handle could be detached.
    Store::registerClient("color");
    module().disconnectModule();
    EXPECT_THAT(calls(), ElementsAre("persist.UnregisterPersistClient", "vel2.confirmDisconnectModule"));
    EXPECT_THAT(Store::clients(), ElementsAre());
}

TEST_F(ModuleLifecycle, FailedCreationPublishesNothingConfirmsNothingAndKeepsTheHeldObject) {
    module().initModule();
    // Kept to compare after the failed attempt: the published pointer must still be this very
    // object.
    const std::shared_ptr<IRemAccess> published = kez::ctlrsvc::cs2::publishedInstance();
    clearCalls();
    {
        const ScopedFault fault("persist.getResource", 2);
        EXPECT_THROW(module().initModule(), InjectedFault);
    }
    EXPECT_THAT(calls("cs2."), ElementsAre());
    EXPECT_THAT(calls("vel2."), ElementsAre());
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance(), published);
    // Still held by the module: disconnect reaches its bound node handle.
    clearCalls();
    module().disconnectModule();
    EXPECT_THAT(calls(), ElementsAreArray(kDisconnectedAndConfirmed));
}

// The module stores the new object before it publishes it. When publication raises, that reference
// remains, and the log shows the attempt but no confirmation.
TEST_F(ModuleLifecycle, FailedPublicationLeavesTheNewObjectHeldAndTheStepUnconfirmed) {
    {
        const ScopedFault fault("cs2.setInstance");
        EXPECT_THROW(module().initModule(), InjectedFault);
    }
    EXPECT_THAT(calls(), ElementsAreArray(joined(remAccessConstructionCalls(), {"cs2.setInstance use_count=2"})));
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    clearCalls();
    // The detach entry proves that the module still holds the object, although nothing was ever
    // published.
    module().disconnectModule();
    EXPECT_THAT(calls(), ElementsAreArray(kDisconnectedAndConfirmed));
}

// The exception leaves disconnect at its first call, so the handle stays bound and the framework
// is not told that the step is done.
TEST_F(ModuleLifecycle, FailedUnregistrationNeitherDetachesNorConfirms) {
    module().initModule();
    clearCalls();
    {
        const ScopedFault fault("persist.UnregisterPersistClient");
        EXPECT_THROW(module().disconnectModule(), InjectedFault);
    }
    EXPECT_THAT(calls(), ElementsAre("persist.UnregisterPersistClient"));
}

TEST_F(ModuleLifecycle, FailedWithdrawalKeepsTheModulesReferenceAndTheStepUnconfirmed) {
    module().initModule();
    clearCalls();
    {
        // The block limits the injected exception to this one terminate; the later calls to
        // resetInstance go through.
        const ScopedFault fault("cs2.resetInstance");
        EXPECT_THROW(module().terminateModule(), InjectedFault);
    }
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance"));
    // With the colour server's reference gone, the module's alone keeps the object alive
    // until a terminate that succeeds.
    IRemAccess::resetInstance();
    clearCalls();
    module().terminateModule();
    EXPECT_THAT(calls(), ElementsAre("cs2.resetInstance", kObjectDestroyed, "vel2.confirmTerminateModule"));
}

// Keeps an instance whose owner's code is unloaded out of reach of its deleter for good.
void keepForever(std::shared_ptr<IRemAccess> instance) {
    // The vector is allocated and never deleted, so no destructor at program exit releases the
    // instances and runs a deleter whose code is gone.
    static auto* const orphans = new std::vector<std::shared_ptr<IRemAccess>>;
    orphans->push_back(std::move(instance));
}

TEST_F(ModuleLifecycle, UnloadWithoutTerminateDropsOnlyTheModulesReference) {
    module().initModule();
    clearCalls();
    plugin().unload();
    EXPECT_THAT(calls(), ElementsAre("vel2.~Module name=CS2_RemAccess Module"));
    EXPECT_NE(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    EXPECT_THAT(Store::clients(), ElementsAre("color"));
    // Must come before resetInstance below. Otherwise that call could drop the last reference and
    // run the deleter from the unloaded plug-in.
    keepForever(kez::ctlrsvc::cs2::publishedInstance());
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance().use_count(), 3) << "published, kept, and this copy";
    IRemAccess::resetInstance();
}

TEST_F(ModuleLifecycle, UnloadAfterEveryStepWhileTheColourServerHoldsTheInstanceKeepsItWhole) {
    std::shared_ptr<IRemAccess> held;
    for (const kez::iface::vel2::StepInfo& step : kez::iface::vel2::steps()) {
        (module().*step.call)();
        // Taken right after the step that publishes, because a later step withdraws the instance.
        if (step.step == kez::iface::vel2::Step::Init) held = kez::ctlrsvc::cs2::publishedInstance();
    }
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
    clearCalls();
    plugin().unload();
    EXPECT_THAT(calls(), ElementsAre("vel2.~Module name=CS2_RemAccess Module"));
    // The module's reference and the published one are both gone, so nothing but this test keeps
    // the object.
    EXPECT_EQ(held.use_count(), 1) << "the colour server's reference alone";
    // Moved away before the test ends, since the destruction of the local pointer would otherwise
    // call into unloaded code.
    keepForever(std::move(held));
}

}  // namespace
