// Controller-side face of the assertion service: the handler a host or test installs in
// place of aborting, a throwing one for tests, and the report as one line. Thread-safe;
// one handler is installed at a time, process-wide.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "KezExport.h"

namespace kez::lang {

// One report as the service received it.
struct AssertionReport {
    std::string component;
    std::string file;
    std::string function;
    std::int32_t line;
    std::string message;
};

// A handler ends the call by raising; null restores the aborting default.
using AssertionHandler = void (*)(const AssertionReport& report);
// Installs handler; returns the one it replaces.
KEZ_EXPORT AssertionHandler setAssertionHandler(AssertionHandler handler) noexcept;

// Raised by ThrowingAssertionHandler; carries the whole report.
class KEZ_EXPORT AssertionFailure : public std::runtime_error {
public:
    explicit AssertionFailure(AssertionReport report);
    const AssertionReport& report() const noexcept { return mReport; }

private:
    AssertionReport mReport;
};

// While it lives, Assertion::fatal raises AssertionFailure instead of aborting.
class KEZ_EXPORT ThrowingAssertionHandler {
public:
    ThrowingAssertionHandler() noexcept;
    ~ThrowingAssertionHandler();
    ThrowingAssertionHandler(const ThrowingAssertionHandler&) = delete;
    ThrowingAssertionHandler& operator=(const ThrowingAssertionHandler&) = delete;

private:
    AssertionHandler mPrevious;
};

// The report as one line: "component file:line function: message".
KEZ_EXPORT std::string toLine(const AssertionReport& report);

}  // namespace kez::lang
