// Controller-side face of the settings store: opening a store (in memory or in an SQLite
// file), which one new root handles use, the registered clients, and transactions.
// Without a choice, the first getRoot makes an empty memory store. Thread-safe; switching
// stores leaves handles already bound on the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "KezExport.h"
#include "persist/StoreBackend.h"

namespace kez::ctlrsvc::persistlib {

class KEZ_EXPORT Store {
public:
    // Any backend will do, one of the openings below or one's own.
    static void use(std::shared_ptr<StoreBackend> backend);
    // Switches to a new, empty memory store.
    static void useMemory();
    static std::shared_ptr<StoreBackend> current();

    static void registerClient(std::string name);
    static void unregisterClient();
    static std::vector<std::string> clients();
};

// Writes made through any handle of backend while it lives land together when commit is
// called, and not at all otherwise. A reading transaction writes nothing: its reads see
// one state of the store.
class KEZ_EXPORT StoreTransaction {
public:
    enum class Kind { Writing, Reading };
    explicit StoreTransaction(std::shared_ptr<StoreBackend> backend, Kind kind = Kind::Writing);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;
    void commit();

private:
    std::shared_ptr<StoreBackend> mBackend;
    bool mOpen;
};

// Reading never writes the file nor makes one beside it, and needs read permission only
// (a write another process left cut short is read from a private copy); writing makes a
// missing store, and keeps a write-ahead log and its index beside it from then on.
enum class StoreAccess { Reading, Writing };

struct SqliteStore {
    std::shared_ptr<StoreBackend> backend;
    bool created;  // whether opening made a new store
};

// Opens the store kept in the SQLite file at path. For writing, where there is no file, an
// empty one, or an SQLite database that holds nothing yet, a store holding the factory
// settings is made in one transaction; for reading, NoStore is raised there instead. Any
// other file that is not an intact store of this schema is refused with StoreError and
// left exactly as it was, with nothing new beside it. A path is a file name, never a URI.
// Reading a store that lacks the settings node shows every attribute as absent. The store
// is durable: a write has reached the disk once it returns. Several processes may share it.
// Opening checks the file's header, its schema and the pages lookups go through, not every
// page: checkSqliteStore does that.
KEZ_EXPORT SqliteStore openSqliteStore(const std::string& path, StoreAccess access = StoreAccess::Writing);

// A store in a file opened for reading opened for writing in place, as a program that reads
// until its first change needs it: on the same files (StoreFilesChanged where they were removed
// or given a second name since), changed over to the newest schema as a writer's opening does.
// Where that fails, the store is read on as before and the failure raised. StoreError for a
// store of another kind; nothing for one opened for writing.
KEZ_EXPORT void openForWriting(StoreBackend& store);

// Opens the store at path for reading and reads every page of it, as SQLite's full check
// does: returns when it is intact, raises StoreError saying what is damaged otherwise
// (NoStore where there is none yet). Writes nothing, as reading never does.
KEZ_EXPORT void checkSqliteStore(const std::string& path);

// The file the environment variable CS2_STORE names when it is set and not empty, else the
// build's default: cs2-settings.db in the working directory, or the system's store in the
// packages' build (CS2_USE_SYSTEM_STORE).
KEZ_EXPORT std::string defaultStorePath();

// Whether the file at path is marked as a settings store, of any schema version.
KEZ_EXPORT bool isSettingsStoreFile(const std::string& path);

// Whether the file at path is a backup as writeSqliteBackup leaves it: a settings store kept
// with a rollback journal, with no journal, log or index beside it.
KEZ_EXPORT bool isSqliteBackupFile(const std::string& path);

// Writes a backup of the store at storePath to backupPath, where no file may be yet: one
// SQLite file holding the whole store, settings and history, as one state of it, taken through
// SQLite's online backup API while other programs go on writing. It is kept with a rollback
// journal, so that it is never taken for the partner of a store's write-ahead log. Reads the
// store as any reader does (NoStore where there is none).
KEZ_EXPORT void writeSqliteBackup(const std::string& storePath, const std::string& backupPath);

// Puts the store kept in the file at backupPath in place of the store at storePath (made where
// there is none), in one write transaction of it: its nodes, attributes and history become the
// backup's, and each attribute whose value that changes is recorded as a change (with the
// change command), after every change either history holds. The backup must be an intact
// store of a schema version this program reads, checked page by page; it is read from a
// private copy and left as it was. Raises StoreError and writes nothing where it is not, where
// it is the store itself, or where it lacks an attribute the store holds (no change can make an
// attribute absent). Gives how many attributes changed.
KEZ_EXPORT std::size_t restoreSqliteStore(const std::string& storePath, const std::string& backupPath);

// Where the store tells a person, while it works, what they should know before it ends:
// that it waits for a lock another program holds, and which program that is. One line
// without its newline, on the thread that waits. None by default.
using StoreNotice = void (*)(const std::string& line);
KEZ_EXPORT void setStoreNotice(StoreNotice notice);

// A new, empty store in memory, for tests and for hosts that need no persistence.
KEZ_EXPORT std::shared_ptr<StoreBackend> openMemoryStore();

// A new memory store holding the factory settings: what a store that does not exist yet
// shows to those who only read it.
KEZ_EXPORT std::shared_ptr<StoreBackend> memoryStoreWithFactorySettings();

// A factory value as the colour server sees it through the plug-in: a text, a switch, or
// the number of an enumeration value (the alternatives in this order).
using ShownValue = std::variant<std::string, bool, std::int32_t>;

// The factory value of attribute id of the colour settings node as the colour server sees
// it, from the same table a new store is filled from; StoreError for another id.
KEZ_EXPORT const ShownValue& shownFactoryValue(std::int32_t id);

}  // namespace kez::ctlrsvc::persistlib
