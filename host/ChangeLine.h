// How the host shows a setting's change to people: "name: old -> new", a long value by its
// start and its length, as set, reset, import, undo and restore print their changes.
// Stateless.
#pragma once

#include <string>

namespace cs2host {

// What a command that only shows its changes says on standard error at its end.
inline constexpr const char* kDryRunNote = "dry run: nothing was written\n";

// shown, or when longer than 80 bytes its start (never cut inside a character) and its length.
std::string shortened(std::string shown);

// "name: before -> after" and a newline, each value shortened.
std::string settingChangeLine(const std::string& name, const std::string& before, const std::string& after);

}  // namespace cs2host
