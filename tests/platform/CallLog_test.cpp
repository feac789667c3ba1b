// The call log and its faults, met through Resource on a memory store: each call one line
// in order, the prefix filter, a log that starts empty and is alone; a fault raising on the
// nth call of its operation alone, in place of the call's work, and nothing once it ends.
#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Interfaces/PersistAttributeValue.h"
#include "calls/CallLog.h"
#include "persist/PersistControl.h"
#include "persist/Resource.h"

namespace platformtest {
namespace {

using kez::calls::CallLog;
using kez::calls::InjectedFault;
using kez::calls::ScopedFault;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::Store;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test runs on a new memory store with no client; it installs a log only where it
// needs one, so that faults are also met with no log installed.
class CallLogs : public ::testing::Test {
protected:
    CallLogs() { reset(); }
    ~CallLogs() override { reset(); }

private:
    static void reset() {
        while (!Store::clients().empty()) Store::unregisterClient();
        Store::useMemory();
    }
};

Resource root() {
    Resource::RegisterPersistClient("color");
    return Resource::getRoot();
}

// The calls of a client that reads and writes one setting of each kind.
void useSettingsNode() {
    Resource node = root().getResource(171, 0).getResource(134, 2);
    node.setString(446, "Fogra39", 0);
    node.hasAttribute(446);
    node.getString(446, 1);
    node.setBool(485, true, 0);
    node.setAttributeValue(449, RemAttributeValue(INTENT_PERCEPTUAL), 0);
    node.detach();
}

const std::vector<std::string> kSettingsNodeCalls = {
    "persist.RegisterPersistClient name=color",
    "persist.getRoot",
    "persist.getResource node=root id=171 flags=0",
    "persist.getResource node=171 id=134 flags=2",
    "persist.~Resource node=171",
    "persist.~Resource node=root",
    "persist.setString node=134 id=446 text=Fogra39 flags=0",
    "persist.hasAttribute node=134 id=446",
    "persist.getString node=134 id=446 flags=1",
    "persist.setBool node=134 id=485 flag=1 flags=0",
    "diag.trace_enabled level=3",
    "persist.setAttributeValue node=134 id=449 type=94 value=3 text=INTENT_PERCEPTUAL flags=0",
    "persist.detach node=134",
    "persist.~Resource node=none",
};

TEST_F(CallLogs, RecordsEachPlatformCallAsOneLineInOrder) {
    CallLog log;
    useSettingsNode();
    EXPECT_THAT(log.lines(), ElementsAreArray(kSettingsNodeCalls));
}

struct Selection {
    const char* prefix;
    std::vector<std::string> lines;
};

const Selection kSelections[] = {
    {"persist.getRe", {"persist.getResource node=root id=171 flags=0", "persist.getResource node=171 id=134 flags=2"}},
    {"persist.set",
     {"persist.setString node=134 id=446 text=Fogra39 flags=0", "persist.setBool node=134 id=485 flag=1 flags=0",
      "persist.setAttributeValue node=134 id=449 type=94 value=3 text=INTENT_PERCEPTUAL flags=0"}},
    {"diag.", {"diag.trace_enabled level=3"}},
    {"vel2.", {}},
    {"", kSettingsNodeCalls},
};

TEST_F(CallLogs, APrefixSelectsTheLinesOfTheOperationsItBegins) {
    CallLog log;
    useSettingsNode();
    for (const Selection& selection : kSelections) {
        SCOPED_TRACE(std::string("prefix \"") + selection.prefix + '"');
        EXPECT_THAT(log.lines(selection.prefix), ElementsAreArray(selection.lines));
    }
    log.clear();
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(CallLogs, OneLogAtATimeAndEachStartsEmpty) {
    {
        CallLog first;
        EXPECT_THROW(CallLog(), std::logic_error);
        root();
        EXPECT_THAT(first.lines("persist.getRoot"), ElementsAre("persist.getRoot"));
    }
    CallLog second;
    EXPECT_THAT(second.lines(), IsEmpty());
}

TEST_F(CallLogs, AFaultRaisesOnTheNthCallOfItsOperationInPlaceOfItsWork) {
    constexpr int kCalls = 4;
    constexpr int kFlagIds = 100;
    for (int nth = 1; nth <= kCalls; ++nth) {
        SCOPED_TRACE("fault on call " + std::to_string(nth));
        Store::useMemory();
        Resource node = root().getResource(171, 0);
        ScopedFault fault("persist.setString", nth);
        for (int call = 1; call <= kCalls; ++call) {
            // Calls of other operations do not count.
            node.setBool(kFlagIds + call, true, 0);
            if (call == nth) {
                try {
                    node.setString(call, "written", 0);
                    ADD_FAILURE() << "call " << call << " did not raise";
                } catch (const InjectedFault& raised) {
                    EXPECT_THAT(raised.what(), HasSubstr("persist.setString"));
                }
            } else {
                EXPECT_NO_THROW(node.setString(call, "written", 0)) << "call " << call;
            }
        }
        for (int call = 1; call <= kCalls; ++call) EXPECT_EQ(node.hasAttribute(call), call != nth) << "call " << call;
    }
}

TEST_F(CallLogs, AFaultRaisesOnceAndNotAtAllOnceItEnds) {
    {
        ScopedFault fault("persist.getRoot", 2);
        EXPECT_NO_THROW(root());
    }
    {
        ScopedFault fault("persist.getRoot");
        EXPECT_THROW(root(), InjectedFault);
        EXPECT_NO_THROW(root());
    }
    for (int call = 1; call <= 3; ++call) EXPECT_NO_THROW(root()) << "call " << call;
}

}  // namespace
}  // namespace platformtest
