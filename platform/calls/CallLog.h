// The call log and fault injection of the platform, for tests of a plug-in against it:
// a test installs one CallLog (RAII) to record each platform call as one readable line,
// and arms ScopedFaults to make the n-th call of an operation raise. Thread-safe; not for
// production hosts.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "KezExport.h"

namespace kez::calls {

// Raised by an armed fault; what() names the operation.
class KEZ_EXPORT InjectedFault : public std::runtime_error {
public:
    explicit InjectedFault(const std::string& operation);
};

// Records every platform call while it lives. At most one log is installed at a time.
class KEZ_EXPORT CallLog {
public:
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    std::vector<std::string> lines() const;
    // The recorded lines whose operation starts with prefix, e.g. "persist.".
    std::vector<std::string> lines(const std::string& prefix) const;
    void clear();
};

// Makes the nth call (counted from 1, while the fault lives) of operation raise
// InjectedFault instead of doing its work.
class KEZ_EXPORT ScopedFault {
public:
    explicit ScopedFault(std::string operation, int nth = 1);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    int mId;
};

}  // namespace kez::calls
