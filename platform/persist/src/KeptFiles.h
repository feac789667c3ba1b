// The files of a store that this process reads beside SQLite (the database, its journal, log and
// index), each opened once and kept open while it has a name. Closing any descriptor of a file
// drops every lock the process holds on it, SQLite's own included: a look at a store that a
// connection of this process has open would let another program take the log's index for
// unused, cut it back and leave the connection reading past its end. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace kez::ctlrsvc::persistlib::keptfiles {

// A read-only descriptor of the file at path, not to be closed (it is, once the file has no
// name left, by a later call); -1, with errno set, where it cannot be opened.
int readable(const std::string& path);

// Up to size bytes of the file at offset; fewer where it ends first, none where it cannot be
// read.
std::size_t readAt(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t size);

// Copies the file at from to a new file at to; what failed, where anything did.
std::error_code copy(const std::string& from, const std::string& to);

}  // namespace kez::ctlrsvc::persistlib::keptfiles
