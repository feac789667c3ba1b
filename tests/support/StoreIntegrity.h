// What SQLite's own full check says of a store file, read with a connection of its own
// that only reads: "ok", SQLite's first finding, or "cannot open". Any thread.
#pragma once

#include <string>

namespace cs2test {

std::string integrityOf(const std::string& path);

}  // namespace cs2test
