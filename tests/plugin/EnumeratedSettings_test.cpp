// The monochrome switch and the seven enumerated settings through the published instance
// of the loaded plug-in: the record each write hands the store, the value read back, and
// the converter's reports for values without a table entry.
#include <gmock/gmock.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cs2/IRemAccess.h"
#include "support/ConverterReports.h"
#include "support/ExpectedCalls.h"
#include "support/InitialisedPlugin.h"
#include "support/Raised.h"
#include "support/SettingsNode.h"

namespace {

using cs2test::assertionRaisedBy;
using cs2test::InitialisedPlugin;
using cs2test::isConverterReport;
using cs2test::settingsCall;
using cs2test::storeRecord;
using cs2test::Translation;
using kez::ctlrsvc::cs2::IRemAccess;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// One setting with a pair of values that translate into each other and one unlisted value for each
// direction. The directions need separate ones: for rendering intent 449 the interface value 0 is
// listed and stored as 3, while a stored 0 has no entry.
struct EnumeratedSetting {
    const char* name;
    std::int32_t id;
    const char* converterName;
    // The accessors differ in their enumeration types, so the rows wrap them behind plain
    // integers. That gives all settings one row type and lets a test pass numbers that no
    // enumerator has.
    std::function<void(IRemAccess&, std::int32_t)> set;
    std::function<std::int32_t(IRemAccess&)> get;
    std::int32_t value;   // an interface value with an entry
    std::int32_t stored;  // what the table turns it into
    std::int32_t typeCode;
    const char* storedName;
    std::int32_t unlistedValue;   // an interface value without an entry
    std::int32_t unlistedStored;  // a stored value without an entry
};

// Test names and messages show the row by its name.
void PrintTo(const EnumeratedSetting& row, std::ostream* out) { *out << row.name; }

// Builds a row from a getter and a setter of IRemAccess. Interface is deduced from both, so a
// getter paired with a setter of another enumeration does not compile.
template <class Interface>
EnumeratedSetting setting(const char* name, std::int32_t id, const char* converterName, Interface (IRemAccess::*get)(),
                          void (IRemAccess::*set)(Interface), std::int32_t value, std::int32_t stored,
                          std::int32_t typeCode, const char* storedName, std::int32_t unlistedValue,
                          std::int32_t unlistedStored) {
    return {name,
            id,
            converterName,
            [set](IRemAccess& access, std::int32_t interfaceValue) {
                (access.*set)(static_cast<Interface>(interfaceValue));
            },
            [get](IRemAccess& access) { return static_cast<std::int32_t>((access.*get)()); },
            value,
            stored,
            typeCode,
            storedName,
            unlistedValue,
            unlistedStored};
}

// Only the two rendering intents have stored numbers that differ from the interface ones, 0 to 3
// and 3 to 1. In the other rows the numbers agree, so there the type code and the name show that
// the right table was used.
std::vector<EnumeratedSetting> settings() {
    using namespace cs2test;
    return {
        setting("RenderingIntent449", 449, kRenderingIntentConverterName, &IRemAccess::getRenderingIntent449,
                &IRemAccess::setRenderingIntent449, 0, 3, 94, "INTENT_PERCEPTUAL", 4, 0),
        setting("RenderingIntent450", 450, kRenderingIntentConverterName, &IRemAccess::getRenderingIntent450,
                &IRemAccess::setRenderingIntent450, 3, 1, 94, "INTENT_ABSOLUTE_COLORIMETRIC", 4, 0),
        setting("ImageMoireReduction486", 486, kImageMoireReductionConverterName,
                &IRemAccess::getImageMoireReduction486, &IRemAccess::setImageMoireReduction486, 3, 3, 96,
                "IMAGEMOIREREDUCTION_STRONGER", 4, 4),
        setting("OverruleEmbeddedProfileIntent548", 548, kOverruleEmbeddedProfileIntentConverterName,
                &IRemAccess::getOverruleEmbeddedProfileIntent548, &IRemAccess::setOverruleEmbeddedProfileIntent548, 1,
                1, 97, "OVERRULEEMBEDDEDPROFILEINTENT_RENDERING_INTENT", 3, 3),
        setting("OverruleEmbeddedProfileIntent549", 549, kOverruleEmbeddedProfileIntentConverterName,
                &IRemAccess::getOverruleEmbeddedProfileIntent549, &IRemAccess::setOverruleEmbeddedProfileIntent549, 2,
                2, 97, "OVERRULEEMBEDDEDPROFILEINTENT_PROFILE_AND_RENDERING_INTENT", 3, 3),
        setting("MaximumCoveragePriority763", 763, kMaximumCoveragePriorityConverterName,
                &IRemAccess::getMaximumCoveragePriority763, &IRemAccess::setMaximumCoveragePriority763, 1, 1, 133,
                "MAXIMUM_COVERAGE_PRIORITY_RESOLUTION", 2, 2),
        setting("ForceBlackOverprint597", 597, kForceBlackOverprintConverterName,
                &IRemAccess::getForceBlackOverprint597, &IRemAccess::setForceBlackOverprint597, 2, 2, 113,
                "BLACKOVERPRINT_TEXTGRAPHICS", 4, 4),
    };
}

// The log entry expected for a record write. For setting 449 its tail reads " type=94 value=3
// text=INTENT_PERCEPTUAL flags=0".
std::string recordWrite(std::int32_t id, std::int32_t typeCode, std::int32_t value, const std::string& text) {
    return settingsCall(
        "setAttributeValue", id,
        " type=" + std::to_string(typeCode) + " value=" + std::to_string(value) + " text=" + text + " flags=0");
}

// Each test runs once per row, on a plug-in that is already initialised.
class EnumeratedSettings : public InitialisedPlugin, public ::testing::WithParamInterface<EnumeratedSetting> {};

TEST_P(EnumeratedSettings, WritesTheTranslatedRecordAndReadsItBackByItsValueAlone) {
    const EnumeratedSetting& setting = GetParam();
    setting.set(access(), setting.value);
    EXPECT_EQ(setting.get(access()), setting.value);
    // Exactly one write and then one read: the setter does not look at the old record first, and
    // the getter asks the store instead of remembering what was set.
    EXPECT_THAT(calls("persist."),
                ElementsAre(recordWrite(setting.id, setting.typeCode, setting.stored, setting.storedName),
                            settingsCall("getAttributeValue", setting.id)));

    // Neither the type code nor the text of a stored record is looked at.
    storeRecord(setting.id, 0, setting.stored, "unrelated");
    EXPECT_EQ(setting.get(access()), setting.value);
}

TEST_P(EnumeratedSettings, InterfaceValueWithoutAnEntryIsReportedBeforeAnyStoreCall) {
    const EnumeratedSetting& setting = GetParam();
    // Puts a listed value in place first, so that each refused write below can be shown to have
    // left it there.
    setting.set(access(), setting.value);
    for (const std::int32_t unlisted : {setting.unlistedValue, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(unlisted);
        // Needed in each round, because the getter at the end of the round before has logged a
        // store read that would break the expectation of an empty log.
        clearCalls();
        // The translation fails before the store is reached, and the report must carry the
        // offending number in decimal, for example 4 for a rendering intent.
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { setting.set(access(), unlisted); }), Translation::Convert,
                                      setting.converterName, std::to_string(unlisted)));
        EXPECT_THAT(calls("persist."), ElementsAre());
        EXPECT_EQ(setting.get(access()), setting.value);
    }
}

TEST_P(EnumeratedSettings, StoredValueWithoutAnEntryIsReportedAfterTheRead) {
    const EnumeratedSetting& setting = GetParam();
    // The row's own value is the telling one, often just beyond the table; the others are a
    // negative number and both ends of the 32-bit range.
    for (const std::int32_t unlisted : {setting.unlistedStored, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(unlisted);
        // The record goes straight into the store, since the setter would refuse to produce it.
        // The log is cleared afterwards, so that it holds the getter's calls alone.
        storeRecord(setting.id, setting.typeCode, unlisted);
        clearCalls();
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { setting.get(access()); }), Translation::Rconvert,
                                      setting.converterName, std::to_string(unlisted)));
        // Looks at the whole log, not only the store's part, because the order matters: the value
        // must be read before the converter can find it missing.
        EXPECT_THAT(calls(), ElementsAre(settingsCall("getAttributeValue", setting.id),
                                         StartsWith("lang.Assertion::fatal component=COLOR ")));
    }
}

// The row's name becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(AllSeven, EnumeratedSettings, ::testing::ValuesIn(settings()),
                         [](const ::testing::TestParamInfo<EnumeratedSetting>& info) { return info.param.name; });

class MonochromeSwitch : public InitialisedPlugin {};

// No converter report is expected here: any stored number other than 1 simply answers false. The
// row with type 94 and value 1 shows that the type code plays no part.
TEST_F(MonochromeSwitch, IsOnExactlyForAStoredValueOfOneWhateverTheRecordsType) {
    struct Stored {
        std::int32_t typeCode;
        std::int32_t value;
        bool monochrome;
    };
    for (const Stored stored :
         {Stored{99, 1, true}, Stored{99, 0, false}, Stored{99, 2, false}, Stored{94, 1, true}, Stored{99, -1, false},
          Stored{99, 3, false}, Stored{99, INT32_MIN, false}, Stored{99, INT32_MAX, false}}) {
        storeRecord(381, stored.typeCode, stored.value);
        clearCalls();
        EXPECT_EQ(access().isMonochrome381(), stored.monochrome)
            << "type " << stored.typeCode << " value " << stored.value;
        // One read per question and no write, so asking never corrects an odd stored value.
        EXPECT_THAT(calls("persist."), ElementsAre(settingsCall("getAttributeValue", 381)));
    }
}

// The setter knows just two outcomes, value 0 for colour and value 1 for monochrome. A stored gray
// already reads as not monochrome, yet setting false still overwrites it with colour.
TEST_F(MonochromeSwitch, WritesMonochromeOrColourAndReplacesAStoredGray) {
    storeRecord(381, 99, COLORMODE_GRAY, "COLORMODE_GRAY");
    clearCalls();
    access().setMonochrome381(false);
    EXPECT_FALSE(access().isMonochrome381());
    access().setMonochrome381(true);
    EXPECT_TRUE(access().isMonochrome381());
    EXPECT_THAT(calls("persist."),
                ElementsAre(recordWrite(381, 99, 0, "COLORMODE_COLOR"), settingsCall("getAttributeValue", 381),
                            recordWrite(381, 99, 1, "COLORMODE_MONOCHROME"), settingsCall("getAttributeValue", 381)));
}

}  // namespace
