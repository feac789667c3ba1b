// Texts of cs2-host that both the program and its commands use: the beginning of every message,
// and the version option with what it prints. Plain constants, no includes, so that the
// program answers a lone --version without the C++ library.
#pragma once

namespace cs2host {

// What every message of the host begins with.
inline constexpr const char* kMessagePrefix = "cs2-host: ";
inline constexpr const char* kVersionFlag = "--version";
// What --version prints, without its line end.
inline constexpr const char* kVersionText = "cs2-host " CS2_VERSION;

}  // namespace cs2host
