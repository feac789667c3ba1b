// Call log sequences that several suites expect, written once: what building a RemAccess
// records, and the record lines of the settings node's store calls. Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cs2test {

// Everything a RemAccess records while it registers "color" and binds to node 134.
const std::vector<std::string>& remAccessConstructionCalls();

// head followed by tail.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail);

// "persist.<operation> node=134 id=<id><rest>", the line of a store call on the settings node.
std::string settingsCall(const std::string& operation, std::int32_t id, const std::string& rest = " flags=0");

}  // namespace cs2test
