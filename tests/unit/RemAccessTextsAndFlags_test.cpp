// The twelve text and flag settings: getter k and setter k + 20 of IRemAccess reach the
// same attribute of node 134 with one store call each (two for the guarded reads of 743
// and 745), and what the store raises passes on.
#include <gmock/gmock.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "ctlrsvc/RemAccess.h"
#include "persist/StoreError.h"
#include "support/ExpectedCalls.h"
#include "support/PlatformFixture.h"
#include "support/VirtualSlot.h"

namespace {

using cs2test::settingsCall;
using cs2test::virtualSlot;
using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::cs2::RemAccess;
using kez::ctlrsvc::persistlib::StoreError;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct TextAccess {
    // Pointers to members of the interface, so a call through them on mAccess is dispatched
    // virtually to the RemAccess override.
    std::string (IRemAccess::*get)();
    void (IRemAccess::*set)(const std::string&);
    bool guarded;  // read only after hasAttribute answers true
};

struct FlagAccess {
    bool (IRemAccess::*get)();
    void (IRemAccess::*set)(bool);
};

// One row per attribute; the alternative held in access decides which exercise overload runs.
struct Setting {
    const char* name;
    int position;  // the getter's, counted from 1; the setter's is position + 20
    std::int32_t id;
    std::variant<TextAccess, FlagAccess> access;
};

// Test names and messages show the row by its name.
void PrintTo(const Setting& row, std::ostream* out) { *out << row.name; }

// For Text743 at position 16 the getter must be in slot 15 and the setter in slot 35, since slots
// count from 0. Positions missing from the table are not checked here.
const Setting kSettings[] = {
    {"Text446", 1, 446, TextAccess{&IRemAccess::getText446, &IRemAccess::setText446, false}},
    {"Text447", 3, 447, TextAccess{&IRemAccess::getText447, &IRemAccess::setText447, false}},
    {"Flag485", 6, 485, FlagAccess{&IRemAccess::getFlag485, &IRemAccess::setFlag485}},
    {"Flag481", 8, 481, FlagAccess{&IRemAccess::getFlag481, &IRemAccess::setFlag481}},
    {"Flag451", 9, 451, FlagAccess{&IRemAccess::getFlag451, &IRemAccess::setFlag451}},
    {"Text533", 10, 533, TextAccess{&IRemAccess::getText533, &IRemAccess::setText533, false}},
    {"Text532", 11, 532, TextAccess{&IRemAccess::getText532, &IRemAccess::setText532, false}},
    {"Flag661", 12, 661, FlagAccess{&IRemAccess::getFlag661, &IRemAccess::setFlag661}},
    {"Text744", 15, 744, TextAccess{&IRemAccess::getText744, &IRemAccess::setText744, false}},
    {"Text743", 16, 743, TextAccess{&IRemAccess::getText743, &IRemAccess::setText743, true}},
    {"Text745", 17, 745, TextAccess{&IRemAccess::getText745, &IRemAccess::setText745, true}},
    {"Flag550", 20, 550, FlagAccess{&IRemAccess::getFlag550, &IRemAccess::setFlag550}},
};

class TextAndFlagSettings : public cs2test::PlatformFixture, public ::testing::WithParamInterface<Setting> {
protected:
    // mAccess is built before this body runs, so clearing here removes the calls made by its
    // construction and leaves exercise an empty record.
    TextAndFlagSettings() { clearCalls(); }

    // Runs in a fixed order: read while the attribute has no value, write, read back. The first
    // read has to come before the setter, because it checks what a missing value does.
    void exercise(const TextAccess& text, std::int32_t id) {
        const std::string presenceTest = settingsCall("hasAttribute", id, "");
        const std::string read = settingsCall("getString", id);
        // With no value stored, a guarded getter stops after the presence test and returns an
        // empty string, while an unguarded one goes straight to the store and lets its StoreError
        // through.
        if (text.guarded) {
            EXPECT_EQ((mAccess.*text.get)(), "");
            EXPECT_THAT(calls(), ElementsAre(presenceTest));
        } else {
            EXPECT_THROW((mAccess.*text.get)(), StoreError);
            EXPECT_THAT(calls(), ElementsAre(read));
        }
        clearCalls();

        // The id makes the text different for each attribute, for example "profile 743".
        const std::string value = "profile " + std::to_string(id);
        (mAccess.*text.set)(value);
        EXPECT_THAT(calls(), ElementsAre(settingsCall("setString", id, " text=" + value + " flags=0")));
        clearCalls();

        EXPECT_EQ((mAccess.*text.get)(), value);
        // Now that the attribute exists, a guarded getter makes both calls, presence test first;
        // an unguarded one still makes the single read.
        EXPECT_THAT(calls(), ElementsAreArray(text.guarded ? std::vector<std::string>{presenceTest, read}
                                                           : std::vector<std::string>{read}));
    }

    // Flags have no guarded form: reading one that was never written raises StoreError, and the
    // read is still recorded.
    void exercise(const FlagAccess& flag, std::int32_t id) {
        const std::string read = settingsCall("getBool", id);
        EXPECT_THROW((mAccess.*flag.get)(), StoreError);
        EXPECT_THAT(calls(), ElementsAre(read));
        // Both values are written in turn, so a getter that returned a constant would fail one
        // pass. Clearing at the top drops the failed read before the first pass and the set and
        // get pair before the second.
        for (const bool value : {true, false}) {
            clearCalls();
            (mAccess.*flag.set)(value);
            EXPECT_EQ((mAccess.*flag.get)(), value);
            EXPECT_THAT(calls(),
                        ElementsAre(settingsCall("setBool", id, value ? " flag=1 flags=0" : " flag=0 flags=0"), read));
        }
    }

    // A fresh object for each row, as the test framework builds a new fixture per test.
    RemAccess mAccess;
};

TEST_P(TextAndFlagSettings, GetterAndSetterSitAtTheirPositionsAndShareTheAttribute) {
    const Setting& setting = GetParam();
    // The generic lambda is compiled once for each alternative, so access has its concrete type
    // here and overload resolution picks the matching exercise.
    std::visit(
        [&](const auto& access) {
            EXPECT_EQ(virtualSlot(access.get), static_cast<std::size_t>(setting.position - 1));
            EXPECT_EQ(virtualSlot(access.set), static_cast<std::size_t>(setting.position + 19));
            exercise(access, setting.id);
        },
        setting.access);
}

INSTANTIATE_TEST_SUITE_P(AllTwelve, TextAndFlagSettings, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) { return info.param.name; });

}  // namespace
