// The controller's assertion service: reports a violated expectation and ends the call.
// By default the report goes to standard error as one line and the process aborts; a host
// or test may install a handler that raises instead. fatal never returns normally.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kez::lang {

// One report as the service received it.
struct AssertionReport {
    std::string component;
    std::string file;
    std::string function;
    std::int32_t line;
    std::string message;
};

class Assertion {
public:
    // Reports and ends the call: through the installed handler, else by aborting. Should a
    // handler return normally, the process aborts all the same.
    static void fatal(const char* component, const std::string& file, const std::string& function,
                      std::int32_t line, const std::string& message);

    // A handler ends the call by raising; null restores the aborting default.
    using Handler = void (*)(const AssertionReport& report);
    static Handler setHandler(Handler handler) noexcept;
};

// Raised by ThrowingAssertionHandler; carries the whole report.
class AssertionFailure : public std::runtime_error {
public:
    explicit AssertionFailure(AssertionReport report);
    const AssertionReport& report() const noexcept { return mReport; }

private:
    AssertionReport mReport;
};

// While it lives, Assertion::fatal raises AssertionFailure instead of aborting.
class ThrowingAssertionHandler {
public:
    ThrowingAssertionHandler() noexcept;
    ~ThrowingAssertionHandler();
    ThrowingAssertionHandler(const ThrowingAssertionHandler&) = delete;
    ThrowingAssertionHandler& operator=(const ThrowingAssertionHandler&) = delete;

private:
    Assertion::Handler mPrevious;
};

// The report as one line: "component file:line function: message".
std::string toLine(const AssertionReport& report);

}  // namespace kez::lang
