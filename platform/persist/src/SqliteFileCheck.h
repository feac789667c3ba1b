// What is at a store path, told from the bytes of the file and of the journal, log and
// index SQLite keeps beside it alone, before SQLite may open (and so perhaps write)
// anything. Refuses what is not a settings store of this schema. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kez::ctlrsvc::persistlib {

enum class StoreFileState {
    Missing,  // no file at the path
    Empty,    // an empty file, or an SQLite database that holds nothing yet
    // A settings store of this schema, by its header: one kept with a rollback journal and
    // none to roll back, or one kept with a log that lies beside it with its index.
    Store,
    // An SQLite database with a journal to roll back beside it, any other with a log beside
    // it, or a store kept with a log whose log or index is missing, or whose index is not its
    // log's (SQLite would make or rebuild them):
    // what it is shows only once SQLite has used them.
    Pending,
};

struct StoreFile {
    StoreFileState state;
    std::string real;       // the file's own path, links resolved: SQLite's files lie beside it
    std::uint64_t links;    // the file's names (hard links)
    bool logged;            // kept with a write-ahead log, by its header
    bool logBeside;         // a write-ahead log lies beside it
    std::uint32_t version;  // the schema version its header gives (0 where it was not read)

    // A store kept with a log that lies beside none of its names here.
    bool logMissing() const noexcept { return logged && !logBeside; }
    bool operator==(const StoreFile& other) const noexcept {
        return state == other.state && real == other.real && links == other.links && logged == other.logged &&
               logBeside == other.logBeside && version == other.version;
    }
    bool operator!=(const StoreFile& other) const noexcept { return !(*this == other); }
};

// The state of the file at path. Raises StoreError, naming the file in quotes, for a path
// that is not a file name or not a regular file, a file that is not an SQLite database, a
// database of another program, a store of another schema version, a file beside it that
// SQLite would take for its journal, log or the log's index but is not, or that belongs to
// another user than the file (but a journal a writer holds now), or a store kept with a
// rollback journal beside a log that holds frames (which were written for another file: no
// program keeps a store so). Reads the files; writes nothing.
StoreFile inspectStoreFile(const std::string& path);

// Raises StoreError, naming the store as shown, where the file at file or a journal, log or
// index beside it belongs to another user than this process's: a store is made only in files
// of the user who makes it. Root may make one in any, as SQLite then gives its files the
// store file's owner. Looks at the files' status only.
void refuseOthersFiles(const std::string& file, const std::string& shown);

// path as SQLite must be given it so that it is taken as a file name, never as a URI.
std::string plainFileName(const std::string& path);

// How messages name a store: "persist: store \"PATH\"".
std::string storeNamed(const std::string& path);

}  // namespace kez::ctlrsvc::persistlib
