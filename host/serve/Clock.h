// The clock that idle times and login waits are measured on: steady, so that a change of the
// system's time neither ends sessions nor lifts waits. Stateless.
#pragma once

#include <chrono>

namespace cs2host::serve {

using Clock = std::chrono::steady_clock;

}  // namespace cs2host::serve
