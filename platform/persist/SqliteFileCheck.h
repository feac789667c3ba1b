// What is at a store path, told from the bytes of the file and of its rollback journal
// alone, before SQLite may open (and so perhaps write) anything. Refuses what is not a
// settings store of this schema. Stateless; safe from any thread.
#pragma once

#include <string>

namespace kez::ctlrsvc::persistlib {

enum class StoreFileState {
    Missing,      // no file at the path
    Empty,        // an empty file, or an SQLite database that holds nothing yet
    Interrupted,  // a store whose creation was cut short: rolling back its journal empties it
    Store,        // a settings store of this schema (perhaps with a write to roll back)
    LoggedStore,  // such a store kept with a write-ahead log, as earlier versions kept it
};

// The state of the file at path. Raises StoreError, naming the file in quotes, for a path
// that is not a regular file, a file that is not an SQLite database, a database of another
// program, or a store of another schema version. Reads the file; writes nothing.
StoreFileState inspectStoreFile(const std::string& path);

// Whether the file at path is marked as a settings store, of any schema version.
bool isSettingsStoreFile(const std::string& path);

// path as SQLite must be given it so that it is taken as a file name, never as a URI.
std::string plainFileName(const std::string& path);

// How messages name a store: "persist: store \"PATH\"".
std::string storeNamed(const std::string& path);

}  // namespace kez::ctlrsvc::persistlib
