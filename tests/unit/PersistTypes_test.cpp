// ToString over the six persisted enumerations: every value's name, and for a value
// without one (-1, one past the last) the structured fatal report and the int 0 raised,
// naming a line inside the overload that made it.
#include "Interfaces/PersistTypes.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/PlatformFixture.h"
#include "support/Raised.h"
#include "support/SourceLines.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

// Serves twice: it loads the header's lines in isInsideToStringOf, and it is the exact file= text
// expected in the log call.
constexpr const char* kHeader = "interfaces/Interfaces/PersistTypes.h";

struct Enumeration {
    const char* type;
    // The index is the value, so order matters. The size doubles as the first value without a
    // name: three names for RemColorModeEnum make 3 the value that must fail.
    std::vector<const char*> names;  // of the values 0, 1, ...
    const char* (*toString)(std::int32_t value);
};

// Test names and messages show the row by its name.
void PrintTo(const Enumeration& row, std::ostream* out) { *out << row.type; }

// Gives the overloads one common signature, so that a row can hold a plain function pointer; the
// cast to Persisted selects the overload at compile time.
template <class Persisted>
const char* toStringOf(std::int32_t value) {
    return ToString(static_cast<Persisted>(value));
}

// The type string is also searched for in the header and used as the test name suffix, so it must
// be the exact type name and a valid identifier.
const Enumeration kEnumerations[] = {
    {"RemIntentEnum",
     {"INTENT_UNKNOWN", "INTENT_ABSOLUTE_COLORIMETRIC", "INTENT_RELATIVE_COLORIMETRIC", "INTENT_PERCEPTUAL",
      "INTENT_SATURATION"},
     &toStringOf<RemIntentEnum>},
    {"RemImageMoireReductionEnum",
     {"IMAGEMOIREREDUCTION_OFF", "IMAGEMOIREREDUCTION_NORMAL", "IMAGEMOIREREDUCTION_STRONG",
      "IMAGEMOIREREDUCTION_STRONGER"},
     &toStringOf<RemImageMoireReductionEnum>},
    {"RemOverruleEmbeddedProfileIntentEnum",
     {"OVERRULEEMBEDDEDPROFILEINTENT_OFF", "OVERRULEEMBEDDEDPROFILEINTENT_RENDERING_INTENT",
      "OVERRULEEMBEDDEDPROFILEINTENT_PROFILE_AND_RENDERING_INTENT"},
     &toStringOf<RemOverruleEmbeddedProfileIntentEnum>},
    {"RemColorModeEnum", {"COLORMODE_COLOR", "COLORMODE_MONOCHROME", "COLORMODE_GRAY"}, &toStringOf<RemColorModeEnum>},
    {"RemBlackOverPrintEnum",
     {"BLACKOVERPRINT_OFF", "BLACKOVERPRINT_TEXT", "BLACKOVERPRINT_TEXTGRAPHICS", "BLACKOVERPRINT_DISABLETEXT"},
     &toStringOf<RemBlackOverPrintEnum>},
    {"RemMaximumCoveragePriorityEnum",
     {"MAXIMUM_COVERAGE_PRIORITY_COLOR", "MAXIMUM_COVERAGE_PRIORITY_RESOLUTION"},
     &toStringOf<RemMaximumCoveragePriorityEnum>},
};

// Whether line (counted from 1) of the header lies inside the body of ToString(type).
::testing::AssertionResult isInsideToStringOf(const std::string& type, int line) {
    // Finds the body by text alone: from the first line holding the signature to the next line
    // with a closing brace in column 0. Indented braces do not end it, so the check depends on the
    // header's layout.
    const std::vector<std::string> lines = cs2test::repositoryLines(kHeader);
    // The trailing space ends the type name, so a longer name that starts with the same letters
    // does not match.
    const std::string signature = "ToString(" + type + " ";
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find(signature) == std::string::npos) ++first;
    std::size_t last = first;
    while (last < lines.size() && lines[last].rfind('}', 0) != 0) ++last;
    // Turns the line number into an index. A line of 0 wraps to the largest size_t and is rejected
    // below as past the end.
    const std::size_t index = static_cast<std::size_t>(line) - 1;
    if (last == lines.size() || index <= first || index >= last)
        return ::testing::AssertionFailure()
               << "line " << line << " of " << kHeader << " is not in the body of " << signature << "...)";
    return ::testing::AssertionSuccess();
}

class PersistTypesToString : public cs2test::PlatformFixture, public ::testing::WithParamInterface<Enumeration> {};

TEST_P(PersistTypesToString, NamesEveryValueAsItsEnumeratorWithoutAnyPlatformCall) {
    const Enumeration& enumeration = GetParam();
    for (std::size_t value = 0; value < enumeration.names.size(); ++value) {
        const char* name = enumeration.toString(static_cast<std::int32_t>(value));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, enumeration.names[value]);
    }
    // ElementsAre() without arguments matches only an empty list, so a single recorded call during
    // the loop fails the test.
    EXPECT_THAT(calls(), ElementsAre());
}

TEST_P(PersistTypesToString, ValueWithoutANameIsReportedThenRaisedAsIntZero) {
    const Enumeration& enumeration = GetParam();
    const auto pastTheLast = static_cast<std::int32_t>(enumeration.names.size());
    for (const std::int32_t value : {std::int32_t{-1}, pastTheLast}) {
        SCOPED_TRACE("value " + std::to_string(value));
        // Each pass must see only its own two calls, otherwise the size check fails for the second
        // value.
        clearCalls();
        EXPECT_EQ(cs2test::intRaisedBy([&] { enumeration.toString(value); }), 0);

        const std::vector<std::string> made = calls();
        // Asserted rather than expected, because the lines below index made[0] and made[1].
        ASSERT_EQ(made.size(), 2u);
        const std::string text = "Cannot convert " + std::to_string(value);
        EXPECT_EQ(made[0], "diag.dus_sds_fatal severity=1 code=11504 format=Cannot convert %d message=" + text);
        // The number is taken from the record and put back into the expected prefix, so edits that
        // shift the header do not break the match; isInsideToStringOf then checks the number
        // itself.
        const int line = cs2test::lineField(made[1]);
        EXPECT_THAT(made[1], AllOf(StartsWith("diag.dus_sds_log file=" + std::string(kHeader) + " line=" +
                                              std::to_string(line) + " function=ToString component=COLOR message="),
                                   EndsWith(text)));
        EXPECT_TRUE(isInsideToStringOf(enumeration.type, line));
    }
}

INSTANTIATE_TEST_SUITE_P(AllSix, PersistTypesToString, ::testing::ValuesIn(kEnumerations),
                         [](const ::testing::TestParamInfo<Enumeration>& info) { return info.param.type; });

}  // namespace
