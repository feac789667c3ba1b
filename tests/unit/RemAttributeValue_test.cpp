// The value record built from each of the six persisted enumerations: type code, value,
// name and zero fill; its trace at level 3, nothing but the level query without it, and
// a value without a name raised before any trace.
#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "diag/DiagnosticsControl.h"
#include "support/PlatformFixture.h"
#include "support/Raised.h"
#include "support/SourceLines.h"

namespace {

using kez::ctlrsvc::persistlib::RemAttributeValue;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Used both as the expected file= text of the trace and to fetch the source line that the trace
// names.
constexpr const char* kHeader = "interfaces/Interfaces/PersistAttributeValue.h";
constexpr const char* kConstructorName = "kez::ctlrsvc::persistlib::RemAttributeValue::RemAttributeValue";

// One row per enumeration: the inputs for a record and what the record and its trace must then
// hold.
struct RecordKind {
    const char* type;
    std::int32_t typeCode;
    const char* traceFormat;
    std::int32_t value;
    const char* name;
    std::int32_t unnamed;  // the first value without a name
    void (*constructAt)(void* where, std::int32_t value);
};

// Test names and messages show the row by its name.
void PrintTo(const RecordKind& row, std::ostream* out) { *out << row.type; }

// Builds the record in memory the caller provides, which must be large enough and aligned for it;
// the caller also has to run the destructor. As a template it gives the constructors one signature
// for the table.
template <class Persisted>
void constructAt(void* where, std::int32_t value) {
    new (where) RemAttributeValue(static_cast<Persisted>(value));
}

// Each sample value is nonzero, so a value field left at zero would not pass unnoticed. The
// unnamed value is one past the last enumerator, such as 5 for RemIntentEnum, whose names cover 0
// to 4.
const RecordKind kKinds[] = {
    {"RemIntentEnum", 94, "Constructor ( RemIntentEnum )  %d", 3, "INTENT_PERCEPTUAL", 5, &constructAt<RemIntentEnum>},
    {"RemImageMoireReductionEnum", 96, "Constructor ( RemImageMoireReductionEnum )  %d", 3,
     "IMAGEMOIREREDUCTION_STRONGER", 4, &constructAt<RemImageMoireReductionEnum>},
    {"RemOverruleEmbeddedProfileIntentEnum", 97, "Constructor ( RemOverruleEmbeddedProfileIntentEnum )  %d", 2,
     "OVERRULEEMBEDDEDPROFILEINTENT_PROFILE_AND_RENDERING_INTENT", 3,
     &constructAt<RemOverruleEmbeddedProfileIntentEnum>},
    {"RemColorModeEnum", 99, "Constructor ( RemColorModeEnum )  %d", 1, "COLORMODE_MONOCHROME", 3,
     &constructAt<RemColorModeEnum>},
    {"RemBlackOverPrintEnum", 113, "Constructor ( RemBlackOverPrintEnum )  %d", 2, "BLACKOVERPRINT_TEXTGRAPHICS", 4,
     &constructAt<RemBlackOverPrintEnum>},
    {"RemMaximumCoveragePriorityEnum", 133, "Constructor ( RemMaximumCoveragePriorityEnum )  %d", 1,
     "MAXIMUM_COVERAGE_PRIORITY_RESOLUTION", 2, &constructAt<RemMaximumCoveragePriorityEnum>},
};

// Room for one record, filled with a pattern first, so that the bytes a constructor
// leaves alone show.
class RecordStorage {
public:
    // A word the constructor never writes reads back as four 0xA5 bytes instead of 0, which is
    // what gives the zero checks their meaning.
    RecordStorage() { mBytes.fill(0xA5); }
    // The storage is raw bytes, so the record's destructor must be called by hand, and only if a
    // record was really constructed.
    ~RecordStorage() {
        if (mBuilt) record().~RemAttributeValue();
    }
    void build(const RecordKind& kind, std::int32_t value) {
        kind.constructAt(mBytes.data(), value);
        // Set only after constructAt returns. If the constructor throws, the flag stays false and
        // the destructor does not touch a record that never came to exist.
        mBuilt = true;
    }
    const RemAttributeValue& record() const {
        // The array's pointer refers to bytes, not to the object placed there later; std::launder
        // yields a pointer to that object. Call this only after a successful build.
        return *std::launder(reinterpret_cast<const RemAttributeValue*>(mBytes.data()));
    }
    // Copies the bytes out, so the storage can be inspected without going through the record's
    // fields. The offset plus four must stay within the record.
    std::int32_t wordAt(std::size_t offset) const {
        std::int32_t word;
        std::memcpy(&word, mBytes.data() + offset, sizeof word);
        return word;
    }

private:
    // A byte array alone has no alignment guarantee that suits the record, so it is stated for the
    // placement new.
    alignas(RemAttributeValue) std::array<unsigned char, sizeof(RemAttributeValue)> mBytes;
    bool mBuilt = false;
};

class RemAttributeValueConstruction : public cs2test::PlatformFixture,
                                      public ::testing::WithParamInterface<RecordKind> {};

TEST_P(RemAttributeValueConstruction, CarriesTypeCodeValueAndNameWithReservedAndPaddingZero) {
    const RecordKind& kind = GetParam();
    RecordStorage storage;
    storage.build(kind, kind.value);
    EXPECT_EQ(storage.record().mValueType, kind.typeCode);
    EXPECT_EQ(storage.record().mEnumValue, kind.value);
    EXPECT_EQ(storage.record().mText, kind.name);
    EXPECT_EQ(storage.wordAt(0), 0) << "mReserved";
    EXPECT_EQ(storage.wordAt(12), 0) << "the four bytes before the text";
    // The trace level is not raised in this test, so the constructor asks for it once and emits
    // nothing.
    EXPECT_THAT(calls(), ElementsAre("diag.trace_enabled level=3"));
}

TEST_P(RemAttributeValueConstruction, IsTracedAtLevel3) {
    const RecordKind& kind = GetParam();
    // Has to come before build, since the constructor queries the level while it runs.
    kez::diag::setTraceLevel(3);
    RecordStorage storage;
    storage.build(kind, kind.value);

    const std::vector<std::string> made = calls();
    ASSERT_EQ(made.size(), 3u);
    std::string message = kind.traceFormat;
    // Expands the format by hand: for RemIntentEnum with 3, "Constructor ( RemIntentEnum )  %d"
    // becomes the same text ending in 3.
    message.replace(message.find("%d"), 2, std::to_string(kind.value));
    const int line = cs2test::lineField(made[2]);
    EXPECT_THAT(made, ElementsAre("diag.trace_enabled level=3",
                                  std::string("diag.dus_trc_msg format=") + kind.traceFormat + " message=" + message,
                                  "diag.dus_trc_log file=" + std::string(kHeader) + " line=" + std::to_string(line) +
                                      " function=" + kConstructorName + " component=COLOR message=" + message));
    // The expected record above reuses the line it reported, so this is the check that ties the
    // number to a real dus_trc_log call in the header.
    EXPECT_THAT(cs2test::repositoryLine(kHeader, line), HasSubstr("dus_trc_log("));
}

TEST_P(RemAttributeValueConstruction, ValueWithoutANameRaisesIntZeroBeforeAnyTrace) {
    const RecordKind& kind = GetParam();
    kez::diag::setTraceLevel(3);
    RecordStorage storage;
    // Level 3 is on, yet not even the level query is recorded, which shows that the name is looked
    // up first. The storage stays unbuilt.
    EXPECT_EQ(cs2test::intRaisedBy([&] { storage.build(kind, kind.unnamed); }), 0);
    EXPECT_THAT(calls(), ElementsAre(StartsWith("diag.dus_sds_fatal "), StartsWith("diag.dus_sds_log ")));
}

INSTANTIATE_TEST_SUITE_P(AllSix, RemAttributeValueConstruction, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RecordKind>& info) { return info.param.type; });

}  // namespace
