// The controller's assertion service: reports a violated expectation and ends the call.
// By default the report goes to standard error as one line and the process aborts; a host
// or test may install a handler that raises instead (lang/LangControl.h). fatal never
// returns normally. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "KezExport.h"

namespace kez::lang {

class KEZ_EXPORT Assertion {
public:
    // Reports and ends the call: through the installed handler, else by aborting. Should a
    // handler return normally, the process aborts all the same.
    static void fatal(const char* component, const std::string& file, const std::string& function, std::int32_t line,
                      const std::string& message);
};

}  // namespace kez::lang
