// One opening of the settings store kept in an SQLite file that several processes may share:
// the connection and its statements. A write is durable once it returns (its write-ahead log
// synced), a process waits for another's lock instead of failing, and each read sees what was
// last committed (nothing is cached). Owned by SqliteBackend, which serialises every use.
#pragma once

#include <memory>
#include <string>

#include "persist/PersistControl.h"
#include "persist/StoreBackend.h"
#include "persist/StoreHistory.h"
#include "persist/src/LocklessRead.h"
#include "persist/src/SqliteConnection.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqliteHistory.h"
#include "persist/src/SqlitePrivateCopy.h"
#include "persist/src/SqliteStatement.h"

namespace kez::ctlrsvc::persistlib {

// What the kind column keeps for a kind, and which of an attribute's parts it uses.
struct KindDescription {
    const char* column;
    const char* described;  // as messages name it
    bool hasText;
    bool hasNumber;
    std::int64_t leastNumber;
    std::int64_t mostNumber;
    bool hasTypeCode;
};

class SqliteSession {
public:
    // Opens the store at path. For writing, where there is no file, an empty one, or an
    // SQLite database that holds nothing yet, a store holding the factory settings is made
    // in one transaction; for reading, NoStore is raised there instead. Any other file
    // that is not an intact store of this schema is refused with StoreError and left
    // exactly as it was, with nothing new beside it. A path is a file name, never a URI.
    // Reading a store that lacks the settings node shows every attribute as absent.
    // afterFold: this program has just put all of a log that lost its names into the file, so that
    // no program has writes in it any longer that a new log would have to wait for.
    explicit SqliteSession(const std::string& path, StoreAccess access = StoreAccess::Writing, bool afterFold = false);

    // Whether opening made a new store.
    bool created() const noexcept { return mCreated; }
    // Raises StoreError when any page of the file is damaged, as SQLite's full check finds
    // it (opening only checks what lookups need); reads the whole file.
    void checkWhole();
    const std::string& path() const noexcept { return mConnection.path(); }
    // The recorded changes that match query; none for a store of a schema before version 3.
    std::vector<Change> readHistory(const HistoryQuery& query);
    // The attribute's value as stored, whole; StoreError for a store of a schema before version 3.
    RecordedValue readStored(NodeKey node, std::int32_t id);

    static NodeKey rootKey();
    NodeKey child(NodeKey parent, std::int32_t id);
    bool hasAttribute(NodeKey node, std::int32_t id);
    RemAttributeValue getRecord(NodeKey node, std::int32_t id);
    bool getBool(NodeKey node, std::int32_t id);
    std::string getString(NodeKey node, std::int32_t id);
    void setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record);
    void setString(NodeKey node, std::int32_t id, const std::string& text);
    void setBool(NodeKey node, std::int32_t id, bool flag);
    // Takes the store's write lock at once (waiting for another process to finish), so
    // that a transaction never fails half way for want of it.
    void beginTransaction();
    void beginReadTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;
    bool writes() const noexcept { return mWriting; }
    SqliteConnection& connection() noexcept { return mConnection; }
    // Whether a transaction is open on the connection.
    bool inTransaction() const noexcept;

    // Folds all of the log into the file, however many readers wait (up to the busy timeout):
    // for a log that lost its names, whose writes nobody else can read. StoreFilesChanged where
    // it cannot fold all of it.
    void foldLogWhole();
    // Whether the file holds all that the log this opening uses holds, as the log's index says.
    bool logFolded();

private:
    // The connection a store was opened with, and the private copy it reads, or the guard of
    // the file it reads in place without locks, if any.
    struct Opened {
        std::unique_ptr<SqlitePrivateCopy> copy;
        std::unique_ptr<SqliteConnection> connection;
        std::unique_ptr<LocklessRead> lockless;
    };
    // Looks again (a few times) where what lies beside the file changed while it was examined.
    static Opened open(const std::string& path, StoreAccess access, bool afterFold);
    static Opened openAsFound(const std::string& path, StoreAccess access, bool afterFold);
    static Opened openPending(const StoreFile& file, const std::string& path, StoreAccess access);
    static Opened openFile(const std::string& path, StoreFileState state);
    static std::unique_ptr<SqliteConnection> checkedReader(const std::string& path, const StoreFile& found);
    static Opened openLockless(std::unique_ptr<LocklessRead> guard, const std::string& path);

    // Runs read, a read of the store outside a transaction, under the lockless guard where
    // there is one.
    template <class Read>
    auto guarded(Read read);
    // Where the store is read without locks, begins the guard of one read transaction, or ends
    // it, confirming that nothing changed meanwhile (or not, for one that failed).
    void beginGuard();
    void endGuard(bool confirm);

    // Removes the file at its path when the store opening made it and failed (a full disk,
    // say), so that a failed write leaves nothing new.
    class NewFileGuard {
    public:
        explicit NewFileGuard(const std::string& path);
        ~NewFileGuard();
        NewFileGuard(const NewFileGuard&) = delete;
        NewFileGuard& operator=(const NewFileGuard&) = delete;
        void keep() noexcept { mPath.clear(); }

    private:
        std::string mPath;  // empty: keep whatever is there
    };

    // The parts of an attribute of kind; DamagedAttribute when it is absent, of another
    // kind, or holds a part that does not fit the kind.
    struct Parts {
        std::string text;
        std::int64_t number;
        std::int64_t typeCode;
    };
    Parts read(NodeKey node, std::int32_t id, const KindDescription& kind);
    NodeKey findChild(NodeKey parent, std::int32_t id, bool& found);

    // What marks the file as a store of this schema: SQLite's schema cookie, the schema
    // version and the application id.
    struct Marks {
        std::int64_t schemaCookie = 0;
        std::int64_t schemaVersion = 0;
        std::int64_t applicationId = 0;
        bool operator==(const Marks& other) const noexcept {
            return schemaCookie == other.schemaCookie && schemaVersion == other.schemaVersion &&
                   applicationId == other.applicationId;
        }
        bool operator!=(const Marks& other) const noexcept { return !(*this == other); }
    };
    Marks marks();
    // SQLite's count of the changes to the file, by this connection or any other.
    unsigned int dataVersion();
    // Under the write lock: another program may have changed the file while this one waited
    // for the lock. Where it did and the marks moved, the store is checked again (StoreError
    // if it is no longer one of this schema).
    void lookAgain();
    // Commits the open transaction, counting its change as one this connection looked at.
    void commitLookedAt();
    // Runs write in a transaction of its own, looked at again first, unless one is open.
    template <class Write>
    void writeLookedAt(Write write);
    // Writes an attribute (each part a value or nullptr) and records the change in the
    // history, unless it holds the value already. Call in a transaction.
    template <class Text, class Number, class TypeCode>
    void writeAttribute(NodeKey node, std::int32_t id, const char* kind, const Text& text, const Number& number,
                        const TypeCode& typeCode);
    // The history of a store of the newest schema, prepared on first use; StoreError for a
    // store of an older one.
    SqliteHistory& history();

    NewFileGuard mNewFile;
    const Opened mOpened;
    SqliteConnection& mConnection;
    const bool mWriting;
    const bool mCreated;
    SqliteStatement mSelectChild;
    SqliteStatement mInsertChild;
    SqliteStatement mSelectAttribute;
    SqliteStatement mWriteAttribute;
    SqliteStatement mBegin;
    SqliteStatement mBeginRead;
    SqliteStatement mCommit;
    SqliteStatement mRollback;
    SqliteStatement mSelectSchemaCookie;
    SqliteStatement mSelectSchemaVersion;
    SqliteStatement mSelectApplicationId;
    Marks mMarks;
    // The data version at the last look, or after this connection's last commit.
    unsigned int mLookedAtVersion = 0;
    std::unique_ptr<SqliteHistory> mHistory;
    bool mGuardHeld = false;
};

}  // namespace kez::ctlrsvc::persistlib
