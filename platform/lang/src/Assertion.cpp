/*
 * Turns a violated expectation into a report and ends the call, through the installed handler or
 * by aborting. Handlers sit in one process-wide atomic pointer, and the scoped
 * ThrowingAssertionHandler swaps in one that throws and later puts the former one back.
 */
#include "lang/Assertion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "calls/src/Recording.h"
#include "lang/LangControl.h"

namespace kez::lang {

namespace {

std::atomic<AssertionHandler> gHandler{nullptr};

[[noreturn]] void raiseFailure(const AssertionReport& report) { throw AssertionFailure(report); }

}  // namespace

std::string toLine(const AssertionReport& report) {
    return report.component + ' ' + report.file + ':' + std::to_string(report.line) + ' ' + report.function + ": " +
           report.message;
}

void Assertion::fatal(const char* component, const std::string& file, const std::string& function, std::int32_t line,
                      const std::string& message) {
    const AssertionReport report{component, file, function, line, message};
    if (calls::active())
        calls::recordQuietly("lang.Assertion::fatal", "component=" + report.component + " file=" + file +
                                                          " line=" + std::to_string(line) + " function=" + function +
                                                          " message=" + message);
    // Loaded once, so a handler swapped out by another thread meanwhile is still the one tested
    // and called. One that returns falls through to the abort below.
    if (AssertionHandler handler = gHandler.load()) {
        handler(report);
        std::fprintf(stderr, "assertion handler returned; aborting\n");
    }
    std::fprintf(stderr, "%s\n", toLine(report).c_str());
    std::fflush(stderr);
    std::abort();
}

AssertionHandler setAssertionHandler(AssertionHandler handler) noexcept { return gHandler.exchange(handler); }

// The base is initialised before mReport, so toLine reads the report before it is moved from.
AssertionFailure::AssertionFailure(AssertionReport report)
    : std::runtime_error(toLine(report)), mReport(std::move(report)) {}

ThrowingAssertionHandler::ThrowingAssertionHandler() noexcept : mPrevious(setAssertionHandler(&raiseFailure)) {}

// Nested instances must end in reverse order, or an outer handler is restored too early.
ThrowingAssertionHandler::~ThrowingAssertionHandler() { setAssertionHandler(mPrevious); }

}  // namespace kez::lang
