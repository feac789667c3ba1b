// The assertion service with a handler that raises: the whole report reaches the caller in
// AssertionFailure, the handler in place before comes back when the throwing one ends, and
// a report reads as one line.
#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "lang/Assertion.h"
#include "lang/LangControl.h"

namespace platformtest {
namespace {

using kez::lang::Assertion;
using kez::lang::AssertionFailure;
using kez::lang::AssertionHandler;
using kez::lang::AssertionReport;
using kez::lang::setAssertionHandler;
using kez::lang::ThrowingAssertionHandler;
using kez::lang::toLine;

const AssertionReport kReport{"COLOR", "ctlrsvc/RemAccess.cpp", "RemAccess::getIntent449", 87,
                              "no rendering intent for 7"};

void fatal(const AssertionReport& report) {
    Assertion::fatal(report.component.c_str(), report.file, report.function, report.line, report.message);
}

// What a handler of a host raises, told apart from AssertionFailure.
struct HostHandlerRan {};

void hostHandler(const AssertionReport&) { throw HostHandlerRan{}; }

TEST(ThrowingAssertionHandler, RaisesTheWholeReport) {
    ThrowingAssertionHandler throwing;
    try {
        fatal(kReport);
        ADD_FAILURE() << "fatal returned";
    } catch (const AssertionFailure& failure) {
        const AssertionReport& report = failure.report();
        EXPECT_EQ(report.component, kReport.component);
        EXPECT_EQ(report.file, kReport.file);
        EXPECT_EQ(report.function, kReport.function);
        EXPECT_EQ(report.line, kReport.line);
        EXPECT_EQ(report.message, kReport.message);
        EXPECT_EQ(failure.what(), toLine(kReport));
    }
}

TEST(ThrowingAssertionHandler, GivesBackTheHandlerItReplacedWhenItEnds) {
    const AssertionHandler original = setAssertionHandler(&hostHandler);
    {
        ThrowingAssertionHandler outer;
        {
            ThrowingAssertionHandler inner;
            EXPECT_THROW(fatal(kReport), AssertionFailure);
        }
        EXPECT_THROW(fatal(kReport), AssertionFailure);
    }
    EXPECT_THROW(fatal(kReport), HostHandlerRan);
    EXPECT_EQ(setAssertionHandler(original), &hostHandler);
}

struct Line {
    AssertionReport report;
    const char* line;
};

const Line kLines[] = {
    {kReport, "COLOR ctlrsvc/RemAccess.cpp:87 RemAccess::getIntent449: no rendering intent for 7"},
    {{"LANG", "proglibs/Interfaces/KezLang_Conversion.h", "Converter<Key, Mapped>::convert", 1204, ""},
     "LANG proglibs/Interfaces/KezLang_Conversion.h:1204 Converter<Key, Mapped>::convert: "},
};

TEST(AssertionReportLine, ReadsComponentFileLineFunctionAndMessage) {
    for (const Line& row : kLines) EXPECT_EQ(toLine(row.report), row.line);
}

}  // namespace
}  // namespace platformtest
