// The generic two-way converter: building from a range (order, repeated keys, empty),
// copies, message formatting at the buffer's edge, and the reports of a failed convert
// and rconvert; death tests for the aborting assertion service and for a handler that
// returns.
#include <gmock/gmock.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Interfaces/KezLang_Conversion.h"
#include "colour/ColourControl.h"
#include "ctlrsvc/ConversionTables.h"
#include "support/ConverterReports.h"
#include "support/PlatformFixture.h"
#include "support/Raised.h"

// Named, so that reports spell the types alike with every compiler.
namespace convertertest {
// Neither enum has enumerators. The fixed underlying type makes every 32-bit number a valid value,
// so tests can invent keys freely.
enum class Key : std::int32_t {};
// Unscoped, unlike Key, so the converter is tried with both kinds of enum.
enum Mapped : std::int32_t {};
}  // namespace convertertest

namespace {

using convertertest::Key;
using convertertest::Mapped;
using cs2test::assertionRaisedBy;
using cs2test::isConverterReport;
using cs2test::Translation;
using kez::ctlrsvc::cs2::renderingIntentConverter;
using kez::iface::printqualitysettings::RenderingIntent;
using kez::lang::Converter;
using kez::lang::formatMessage;
using ::testing::ElementsAre;

using Pairs = std::vector<std::pair<Key, Mapped>>;
using TestConverter = Converter<Key, Mapped>;
// The class name as reports spell it, with "enum" before each type; isConverterReport appends the
// operation to it.
constexpr const char* kTestConverterName = "kez::lang::Converter<enum convertertest::Key,enum convertertest::Mapped>";

// Builds the converter from a temporary vector that is gone on return, so the tests also rely on
// the converter keeping its own copy of the pairs.
TestConverter built(const std::vector<std::pair<int, int>>& rows) {
    Pairs pairs;
    for (const auto& [from, to] : rows) pairs.emplace_back(static_cast<Key>(from), static_cast<Mapped>(to));
    return TestConverter(pairs.begin(), pairs.end());
}

// These two helpers take and return int, so that tests can state tables and results as plain
// numbers.
int convert(const TestConverter& converter, int from) {
    return static_cast<int>(converter.convert(static_cast<Key>(from)));
}
int rconvert(const TestConverter& converter, int to) {
    return static_cast<int>(converter.rconvert(static_cast<Mapped>(to)));
}

class ConverterTest : public cs2test::PlatformFixture {};

TEST_F(ConverterTest, TranslatesAReorderedTableBothWaysWithoutAnyPlatformCall) {
    // The keys are in neither ascending nor descending order on the from side, and no row maps a
    // value to itself, so a lookup by position or an untranslated value would show.
    const TestConverter converter = built({{3, 1}, {0, 3}, {1, 2}, {2, 4}});
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{3, 1}, {0, 3}, {1, 2}, {2, 4}}) {
        EXPECT_EQ(convert(converter, from), to);
        EXPECT_EQ(rconvert(converter, to), from);
    }
    EXPECT_THAT(calls(), ElementsAre());
}

TEST_F(ConverterTest, EarlierPairWinsForARepeatedKeyInEitherDirection) {
    // The second pair loses only in the direction where its key is taken: convert(1) stays 10,
    // while 20 is new as a persisted value and still leads back to 1.
    const TestConverter repeatedFrom = built({{1, 10}, {1, 20}});
    EXPECT_EQ(convert(repeatedFrom, 1), 10);
    EXPECT_EQ(rconvert(repeatedFrom, 10), 1);
    EXPECT_EQ(rconvert(repeatedFrom, 20), 1);

    // The mirror case: 1 and 2 both convert to 10, but 10 leads back to 1, the earlier pair.
    const TestConverter repeatedTo = built({{1, 10}, {2, 10}});
    EXPECT_EQ(convert(repeatedTo, 1), 10);
    EXPECT_EQ(convert(repeatedTo, 2), 10);
    EXPECT_EQ(rconvert(repeatedTo, 10), 1);
}

TEST_F(ConverterTest, EmptyRangeFailsEveryTranslation) {
    const TestConverter empty = built({});
    // Key has no output operator: the report writes it as a signed number.
    for (const int value : {0, 1, -1}) {
        // The direction passed here must match the call in the lambda, since it selects the
        // function name and the check text that the report has to show.
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { convert(empty, value); }), Translation::Convert,
                                      kTestConverterName, std::to_string(value)));
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { rconvert(empty, value); }), Translation::Rconvert,
                                      kTestConverterName, std::to_string(value)));
    }
}

TEST_F(ConverterTest, CopyTranslatesAsItsSourceDidAfterTheSourceIsGone) {
    // Held in an optional so that it can be destroyed before the copy is used. A copy whose
    // lookups still referred to the source would then fail.
    std::optional<TestConverter> source = built({{3, 1}, {0, 3}});
    const TestConverter copy = *source;
    source.reset();
    EXPECT_EQ(convert(copy, 3), 1);
    EXPECT_EQ(rconvert(copy, 3), 0);
    // 1 occurs only as a persisted value, so converting it must fail: the copy keeps the two
    // directions apart and still reports under the same name.
    EXPECT_TRUE(
        isConverterReport(assertionRaisedBy([&] { convert(copy, 1); }), Translation::Convert, kTestConverterName, "1"));
}

TEST_F(ConverterTest, FormatMessageKeepsAFullBufferWholeAndNeverCutsOneThatOverflows) {
    // 8191 characters and the terminating null fill 8192 bytes exactly, the longest text that is
    // kept.
    const std::string fits(8191, 'x');
    EXPECT_EQ(formatMessage("%s", fits.c_str()), fits);
    // One character more no longer fits. The result is then the fixed text below, not the first
    // 8191 characters.
    const std::string overflows(8192, 'x');
    EXPECT_EQ(formatMessage("%s", overflows.c_str()),
              "<malformed format string, incorrect number of arguments or msg doesn't fit in buffer>");
    EXPECT_EQ(formatMessage("[%s]", "a"), "[a]");
}

TEST_F(ConverterTest, RconvertOfUnknownIntentReportsTheStoredNumber) {
    // The rendering intent table has persisted values 1 to 4, so the stored 0 has no row. The
    // report gives the number, not the enumerator's name.
    EXPECT_TRUE(isConverterReport(assertionRaisedBy([] { renderingIntentConverter.rconvert(INTENT_UNKNOWN); }),
                                  Translation::Rconvert, cs2test::kRenderingIntentConverterName, "0"));
}

TEST_F(ConverterTest, ConvertReportsTheInterfaceValueAsItsOutputOperatorWritesIt) {
    // A table without saturation: the message names the value as the colour interface does.
    const std::vector<std::pair<RenderingIntent, RemIntentEnum>> rows = {
        {RenderingIntent::Perceptual, INTENT_PERCEPTUAL}};
    // Same enum types as the real rendering intent table, so reports carry that converter's name
    // although this is a separate object with one row.
    const Converter<RenderingIntent, RemIntentEnum> partial(rows.begin(), rows.end());
    const char* name = kez::iface::colour::valueNames<RenderingIntent>().nameOf(
        static_cast<std::int32_t>(RenderingIntent::Saturation));
    // A null name would make the string argument below invalid, so the test has to stop here.
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { partial.convert(RenderingIntent::Saturation); }),
                                  Translation::Convert, cs2test::kRenderingIntentConverterName, name));
    // A value without a name is written as its number.
    EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { partial.convert(static_cast<RenderingIntent>(7)); }),
                                  Translation::Convert, cs2test::kRenderingIntentConverterName, "7"));
}

using ConverterDeathTest = ConverterTest;

// The fixture's handler throws, so the statement removes it first. That happens in the child
// process and leaves this one's handler in place.
TEST_F(ConverterDeathTest, WithoutAHandlerTheReportReachesStandardErrorThenTheProcessAborts) {
    // In this style the child runs the test program anew up to this test instead of continuing
    // from a bare fork, which is dependable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both conditions must hold: death by SIGABRT, and standard error matching the pattern.
    // Brackets, dots and parentheses are escaped because it is a regular expression, and the line
    // number is left open as [0-9]+.
    EXPECT_EXIT(
        {
            kez::lang::setAssertionHandler(nullptr);
            renderingIntentConverter.rconvert(INTENT_UNKNOWN);
        },
        ::testing::KilledBySignal(SIGABRT),
        "COLOR proglibs/Interfaces/KezLang_Conversion\\.h:[0-9]+ "
        "kez::lang::Converter<enum kez::iface::printqualitysettings::RenderingIntent,enum RemIntentEnum>::rconvert: "
        "Conversion from 0 not found: \\[index != mRConversion\\.end\\(\\)\\]");
}

// A handler that returns normally must still not let the translation go on.
void reportAndReturn(const kez::lang::AssertionReport& report) {
    // The prefix appears only here, so finding it on standard error shows that the handler ran
    // before the process died.
    std::fprintf(stderr, "handled: %s\n", report.message.c_str());
}

TEST_F(ConverterDeathTest, AHandlerThatReturnsStillEndsTheProcessAfterItHasTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Should convert return after the handler, the child would print the invented value and exit
    // with 0. That is no death by SIGABRT, so the test would fail. The value 9 has no row, which
    // sets off the report.
    EXPECT_EXIT(
        {
            kez::lang::setAssertionHandler(&reportAndReturn);
            const RemIntentEnum invented = renderingIntentConverter.convert(static_cast<RenderingIntent>(9));
            std::fprintf(stderr, "returned %d\n", static_cast<int>(invented));
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "handled: Conversion from 9 not found");
}

}  // namespace
