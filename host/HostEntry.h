// The host's commands as the cs2-host program loads them (libcs2_host_commands): one function,
// found by its name, that runs a command line as main would and gives the exit code. Called
// once, on the program's thread.
#pragma once

extern "C" __attribute__((visibility("default"))) int cs2HostMain(int argc, char** argv);

namespace cs2host {

inline constexpr const char* kHostEntryName = "cs2HostMain";
using HostEntry = int (*)(int argc, char** argv);

}  // namespace cs2host
