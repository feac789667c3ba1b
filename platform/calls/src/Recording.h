// How the platform's libraries record their calls into the installed call log and meet
// the faults armed there. Shared by the platform's libraries alone; thread-safe. With
// nothing installed, a call pays one relaxed atomic load.
#pragma once

#include <atomic>
#include <string>

#include "KezExport.h"

namespace kez::calls {

namespace detail {
extern KEZ_EXPORT std::atomic<bool> gActive;
}

// True while a log is installed or a fault is armed.
inline bool active() noexcept { return detail::gActive.load(std::memory_order_relaxed); }

// Appends "operation args" to the installed log, then raises InjectedFault if a fault
// armed for this operation is due. Call only when active().
KEZ_EXPORT void record(const std::string& operation, const std::string& args = {});

// As record, for destructors and other places that must not raise: never injects.
KEZ_EXPORT void recordQuietly(const std::string& operation, const std::string& args = {}) noexcept;

}  // namespace kez::calls
