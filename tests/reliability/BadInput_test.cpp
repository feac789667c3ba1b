// Every enumerated setter and getter fed values outside its table: a setter ends in the
// converter's report before any store call and leaves the stored value as it was; a getter
// over such a stored value ends in the reverse report. The monochrome getter always answers.
#include <gmock/gmock.h>

#include <climits>
#include <cstdint>

#include "Interfaces/PersistAttributeValue.h"
#include "PlatformFixture.h"
#include "PluginSession.h"

namespace {

using kez::ctlrsvc::cs2::IRemAccess;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::lang::AssertionFailure;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// A row keeps separate limits for the two directions, because the tables need not cover the same
// numbers. For rendering intents the interface values end before 4 and the named persisted ones
// before 5, and the persisted 0 has a name but no row.
struct EnumeratedSetting {
    const char* name;
    std::int32_t attribute;
    std::int32_t typeCode;
    std::int32_t interfacePastLast;  // first interface value without a row
    std::int32_t persistedPastLast;  // first persisted value without a name
    // Where no such value exists, -1 merely repeats a value the getter test tries anyway.
    std::int32_t persistedUnmapped;  // a named persisted value without a row, or -1
    void (*set)(IRemAccess&, std::int32_t);
    void (*get)(IRemAccess&);
};

// The setter is a template argument, so each instantiation is an ordinary function whose address
// fits the row's plain pointer. The cast lets through numbers that no enumerator has.
template <class Enumeration, void (IRemAccess::*setter)(Enumeration)>
void setAs(IRemAccess& access, std::int32_t value) {
    (access.*setter)(static_cast<Enumeration>(value));
}

// Drops the result, since the tests care only whether the getter ends in a report.
template <class Result, Result (IRemAccess::*getter)()>
void getFrom(IRemAccess& access) {
    (access.*getter)();
}

using RI = IRemAccess::RenderingIntent;
using OI = IRemAccess::OverruleEmbeddedProfileIntent;
using MR = IRemAccess::ImageMoireReduction;
using CP = IRemAccess::MaximumCoveragePriority;
using BO = IRemAccess::ForceBlackOverprint;

const EnumeratedSetting kSettings[] = {
    {"renderingIntent449", 449, 94, 4, 5, 0, &setAs<RI, &IRemAccess::setRenderingIntent449>,
     &getFrom<RI, &IRemAccess::getRenderingIntent449>},
    {"renderingIntent450", 450, 94, 4, 5, 0, &setAs<RI, &IRemAccess::setRenderingIntent450>,
     &getFrom<RI, &IRemAccess::getRenderingIntent450>},
    {"imageMoireReduction486", 486, 96, 4, 4, -1, &setAs<MR, &IRemAccess::setImageMoireReduction486>,
     &getFrom<MR, &IRemAccess::getImageMoireReduction486>},
    {"overruleEmbeddedProfileIntent548", 548, 97, 3, 3, -1,
     &setAs<OI, &IRemAccess::setOverruleEmbeddedProfileIntent548>,
     &getFrom<OI, &IRemAccess::getOverruleEmbeddedProfileIntent548>},
    {"overruleEmbeddedProfileIntent549", 549, 97, 3, 3, -1,
     &setAs<OI, &IRemAccess::setOverruleEmbeddedProfileIntent549>,
     &getFrom<OI, &IRemAccess::getOverruleEmbeddedProfileIntent549>},
    {"maximumCoveragePriority763", 763, 133, 2, 2, -1, &setAs<CP, &IRemAccess::setMaximumCoveragePriority763>,
     &getFrom<CP, &IRemAccess::getMaximumCoveragePriority763>},
    {"forceBlackOverprint597", 597, 113, 4, 4, -1, &setAs<BO, &IRemAccess::setForceBlackOverprint597>,
     &getFrom<BO, &IRemAccess::getForceBlackOverprint597>},
};

// A session of its own for each test and row, so no stored value carries over from one setting to
// the next.
class BadInput : public cs2test::PlatformFixture, public ::testing::WithParamInterface<EnumeratedSetting> {
protected:
    cs2test::PluginSession session;
};

TEST_P(BadInput, SetterRefusesEveryValueWithoutARowBeforeTouchingTheStore) {
    const EnumeratedSetting& setting = GetParam();
    const std::int32_t stored = 1;  // a value every table maps
    // The text "KEPT" is no name from a table. A setter that wrote the same number again would
    // replace it, so the text reveals a write that the number alone would hide.
    session.settingsNode().setAttributeValue(setting.attribute,
                                             RemAttributeValue::stored(setting.typeCode, stored, "KEPT"), 0);
    for (const std::int32_t value : {-1, setting.interfacePastLast, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(value);
        // Removes the store calls the test itself made, both the preparation and the read at the
        // end of the previous round.
        clearCalls();
        try {
            setting.set(session.access(), value);
            ADD_FAILURE() << "no report";
        } catch (const AssertionFailure& failure) {
            // The ">::" in front matters: "rconvert" also ends in "convert", and without it a
            // report from the wrong direction would pass.
            EXPECT_THAT(failure.report().function, EndsWith(">::convert"));
            EXPECT_THAT(failure.report().message, EndsWith(" not found: [index != mConversion.end()]"));
        }
        // Comes before the test's own read below, which is a store call too.
        EXPECT_THAT(calls("persist."), IsEmpty());
        const RemAttributeValue after = session.settingsNode().getAttributeValue(setting.attribute, 0);
        EXPECT_EQ(after.mEnumValue, stored);
        EXPECT_EQ(after.mText, "KEPT");
    }
}

// Covers values beyond the table as well as the persisted value that has a name but no interface
// counterpart, such as 0 for the rendering intents.
TEST_P(BadInput, GetterReportsEveryStoredValueWithoutARow) {
    const EnumeratedSetting& setting = GetParam();
    for (const std::int32_t value : {-1, setting.persistedPastLast, INT32_MIN, INT32_MAX, setting.persistedUnmapped}) {
        SCOPED_TRACE(value);
        // Written through the node and not through the setter, which would refuse most of these
        // numbers.
        session.settingsNode().setAttributeValue(setting.attribute,
                                                 RemAttributeValue::stored(setting.typeCode, value, ""), 0);
        try {
            setting.get(session.access());
            ADD_FAILURE() << "no report";
        } catch (const AssertionFailure& failure) {
            EXPECT_THAT(failure.report().function, EndsWith(">::rconvert"));
            // The whole message is compared, so both the number and the failed lookup are pinned.
            // For a stored 5 it begins "Conversion from 5 not found".
            EXPECT_EQ(failure.report().message,
                      "Conversion from " + std::to_string(value) + " not found: [index != mRConversion.end()]");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnumeratedSetting, BadInput, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

class MonochromeOverAnyStoredValue : public cs2test::PlatformFixture {
protected:
    cs2test::PluginSession session;
};

// The monochrome getter compares with 1 and consults no table, so even the ends of the 32-bit
// range give an answer instead of a report.
TEST_F(MonochromeOverAnyStoredValue, AnswersTrueForOneAndFalseForEverythingElse) {
    for (const std::int32_t value : {INT32_MIN, -1, 0, 1, 2, 3, INT32_MAX}) {
        SCOPED_TRACE(value);
        // The setter takes a flag and could not produce most of these numbers, so the record is
        // placed in the store directly.
        session.settingsNode().setAttributeValue(381, RemAttributeValue::stored(99, value, ""), 0);
        EXPECT_EQ(session.access().isMonochrome381(), value == 1);
    }
}

}  // namespace
