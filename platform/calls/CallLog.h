// The call log and fault injection shared by every platform library.
// Tests install one CallLog (RAII) to record each platform call as one readable line,
// and arm ScopedFaults to make the n-th call of an operation raise. Thread-safe; with
// nothing installed, a platform call pays one relaxed atomic load.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez::calls {

namespace detail {
extern std::atomic<bool> gActive;
}

// True while a log is installed or a fault is armed.
inline bool active() noexcept { return detail::gActive.load(std::memory_order_relaxed); }

// Appends "operation args" to the installed log, then raises InjectedFault if a fault
// armed for this operation is due. Call only when active().
void record(const std::string& operation, const std::string& args = {});

// As record, for destructors and other places that must not raise: never injects.
void recordQuietly(const std::string& operation, const std::string& args = {}) noexcept;

// Raised by an armed fault; what() names the operation.
class InjectedFault : public std::runtime_error {
public:
    explicit InjectedFault(const std::string& operation);
};

// Records every platform call while it lives. At most one log is installed at a time.
class CallLog {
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
class ScopedFault {
public:
    explicit ScopedFault(std::string operation, int nth = 1);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    int mId;
};

}  // namespace kez::calls
