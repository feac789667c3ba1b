// The five conversion tables: every listed pair translates both ways, and the first value
// past the last row and -1 fail both ways with the report naming the table's converter.
#include "ctlrsvc/ConversionTables.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/ConverterReports.h"
#include "support/PlatformFixture.h"
#include "support/Raised.h"

namespace {

using cs2test::assertionRaisedBy;
using cs2test::isConverterReport;
using cs2test::Translation;
using ::testing::ElementsAre;

// One parameter of the suite. The converters have different enum types, so each is wrapped in
// functions on plain integers, which lets the same test bodies run over all of them.
struct Table {
    const char* name;
    const char* converterName;
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;  // (interface value, persisted value)
    // The value just past the listed ones on each side. The two can differ: the rendering intents
    // list 0 to 3 as interface values but 1 to 4 as persisted ones, giving 4 and 5.
    std::int32_t firstUnlistedFrom;
    std::int32_t firstUnlistedTo;
    std::function<std::int32_t(std::int32_t)> convert;
    std::function<std::int32_t(std::int32_t)> rconvert;
};

// Test names and messages show the row by its name.
void PrintTo(const Table& row, std::ostream* out) { *out << row.name; }

// From and To are deduced from the converter. The lambdas keep a reference to it and no copy, so
// it must outlive the returned row.
template <class From, class To>
Table table(const char* name, const char* converterName, const kez::lang::Converter<From, To>& converter,
            std::vector<std::pair<std::int32_t, std::int32_t>> rows, std::int32_t firstUnlistedFrom,
            std::int32_t firstUnlistedTo) {
    return {
        name,
        converterName,
        std::move(rows),
        firstUnlistedFrom,
        firstUnlistedTo,
        [&converter](std::int32_t from) {
            // The cast accepts numbers that no enumerator has, which is how the failure test gets
            // unlisted values into the converter.
            return static_cast<std::int32_t>(converter.convert(static_cast<From>(from)));
        },
        [&converter](std::int32_t to) { return static_cast<std::int32_t>(converter.rconvert(static_cast<To>(to))); }};
}

std::vector<Table> tables() {
    using namespace kez::ctlrsvc::cs2;
    // The rows are written out again here rather than read from the converters, so a changed table
    // entry fails a test.
    return {
        table("RenderingIntent", cs2test::kRenderingIntentConverterName, renderingIntentConverter,
              {{3, 1}, {0, 3}, {1, 2}, {2, 4}}, 4, 5),
        table("MaximumCoveragePriority", cs2test::kMaximumCoveragePriorityConverterName,
              maximumCoveragePriorityConverter, {{0, 0}, {1, 1}}, 2, 2),
        table("ForceBlackOverprint", cs2test::kForceBlackOverprintConverterName, forceBlackOverprintConverter,
              {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4, 4),
        table("ImageMoireReduction", cs2test::kImageMoireReductionConverterName, imageMoireReductionConverter,
              {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4, 4),
        table("OverruleEmbeddedProfileIntent", cs2test::kOverruleEmbeddedProfileIntentConverterName,
              overruleEmbeddedProfileIntentConverter, {{0, 0}, {1, 1}, {2, 2}}, 3, 3),
    };
}

// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from PlatformFixture.
class ConversionTable : public cs2test::PlatformFixture, public ::testing::WithParamInterface<Table> {};

TEST_P(ConversionTable, TranslatesEveryRowBothWaysWithoutAnyPlatformCall) {
    const Table& table = GetParam();
    // Checking both directions on every row also shows that no persisted value is shared by two
    // rows: rconvert could return only one of their interface values.
    for (const auto& [from, to] : table.rows) {
        EXPECT_EQ(table.convert(from), to) << "convert " << from;
        EXPECT_EQ(table.rconvert(to), from) << "rconvert " << to;
    }
    // The log has been recording since the fixture was built, so an empty list covers all
    // translations above.
    EXPECT_THAT(calls(), ElementsAre());
}

TEST_P(ConversionTable, FailsBothWaysPastTheLastRowAndForMinusOne) {
    // The fixture's assertion handler throws, so a failed lookup comes back as a report instead of
    // ending the process, and the loops can go on to the next value.
    const Table& table = GetParam();
    // Values without an entry have no name either, so reports write them as numbers.
    for (const std::int32_t from : {table.firstUnlistedFrom, std::int32_t{-1}})
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { table.convert(from); }), Translation::Convert,
                                      table.converterName, std::to_string(from)));
    // The persisted side has its own limit and its own check text, hence the separate loop with
    // Rconvert.
    for (const std::int32_t to : {table.firstUnlistedTo, std::int32_t{-1}})
        EXPECT_TRUE(isConverterReport(assertionRaisedBy([&] { table.rconvert(to); }), Translation::Rconvert,
                                      table.converterName, std::to_string(to)));
}

// The row's name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllFive, ConversionTable, ::testing::ValuesIn(tables()),
                         [](const ::testing::TestParamInfo<Table>& info) { return info.param.name; });

}  // namespace
