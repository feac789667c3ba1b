// cs2-host's --help as a test reads it: the names listed under one heading of it ("Options:",
// "Positionals:", "Subcommands:"), to hold what the build wrote about the program against
// what its parser takes. Stateless.
#pragma once

#include <string>
#include <vector>

namespace cs2hosttest {

// The first word of each entry under heading, up to the next blank line, with "-h,--help" as
// "--help"; none when help has no such heading.
std::vector<std::string> helpEntries(const std::string& help, const std::string& heading);

}  // namespace cs2hosttest
