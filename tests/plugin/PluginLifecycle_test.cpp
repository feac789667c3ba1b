/*
 * Takes the plug-in's module from initialisation to termination and checks that the published
 * instance keeps what is written to it in between and is gone afterwards.
 */
#include <gmock/gmock.h>

#include "Interfaces/ModuleName.h"
#include "cs2/Cs2Control.h"
#include "support/LoadedPlugin.h"
#include "support/PlatformFixture.h"

namespace {

using kez::ctlrsvc::cs2::IRemAccess;

class PluginLifecycle : public cs2test::PlatformFixture {};

TEST_F(PluginLifecycle, ServesTextsAndFlagsThroughThePublishedInstanceBetweenInitialiseAndTerminate) {
    cs2test::LoadedPlugin plugin;
    kez::iface::vel2::IModule* module = plugin.module(kez::ctlrsvc::cs2::kModuleName);
    ASSERT_NE(module, nullptr);
    module->initModule();
    {
        // Held only within this block, so the test has no reference of its own left when the
        // module is disconnected and terminated.
        const std::shared_ptr<IRemAccess> access = kez::ctlrsvc::cs2::publishedInstance();
        ASSERT_NE(access, nullptr);
        access->setText446("sRGB");
        access->setFlag485(true);
        EXPECT_EQ(access->getText446(), "sRGB");
        EXPECT_TRUE(access->getFlag485());
    }
    module->disconnectModule();
    module->terminateModule();
    // Asked while plugin is still alive, so the null comes from the calls above and not from its
    // destruction.
    EXPECT_EQ(kez::ctlrsvc::cs2::publishedInstance(), nullptr);
}

}  // namespace
