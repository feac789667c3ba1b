// What is at a store path, told from the bytes of the file and of its rollback journal
// alone, before SQLite may open (and so perhaps write) anything. Refuses what is not a
// settings store of this schema. Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kez::ctlrsvc::persistlib {

enum class StoreFileState {
    Missing,  // no file at the path
    Empty,    // an empty file, or an SQLite database that holds nothing yet
    Store,    // a settings store of this schema
    // An SQLite database with a journal to roll back or a write-ahead log beside it (or one
    // kept with a log): what it is shows only once SQLite has used them.
    Pending,
};

struct StoreFile {
    StoreFileState state;
    std::string real;     // the file's own path, links resolved: SQLite's files lie beside it
    std::uint64_t links;  // the file's names (hard links)
};

// The state of the file at path. Raises StoreError, naming the file in quotes, for a path
// that is not a file name or not a regular file, a file that is not an SQLite database, a
// database of another program, a store of another schema version, or a file beside it
// that SQLite would take for its journal, log or shared memory but is not. Reads the
// file; writes nothing.
StoreFile inspectStoreFile(const std::string& path);

// path as SQLite must be given it so that it is taken as a file name, never as a URI.
std::string plainFileName(const std::string& path);

// How messages name a store: "persist: store \"PATH\"".
std::string storeNamed(const std::string& path);

}  // namespace kez::ctlrsvc::persistlib
