// How a fuzz target reports a finding: what went wrong on standard error, then an abort,
// which libFuzzer records together with the input. Shared by the targets; any thread.
#pragma once

#include <string>

namespace cs2fuzz {

[[noreturn]] void fail(const std::string& what);

}  // namespace cs2fuzz
