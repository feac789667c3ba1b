// The settings store kept in one SQLite file that several processes may share; SqliteSession
// says how one opening of it behaves. Before each transaction it begins it looks at the store's
// files: where others removed or replaced them it opens the store anew on the files there now,
// or raises StoreFilesChanged where that is not safe. Thread-safe: one lock serialises all use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "persist/PersistControl.h"
#include "persist/StoreBackend.h"
#include "persist/StoreFiles.h"
#include "persist/StoreHistory.h"
#include "persist/src/SqliteSession.h"

namespace kez::ctlrsvc::persistlib {

class SqliteBackend : public StoreBackend {
public:
    // Opens the store at path as SqliteSession does.
    explicit SqliteBackend(const std::string& path, StoreAccess access = StoreAccess::Writing);

    // Opened for reading, opens the store for writing in place (SqliteSession's opening for
    // writing, after the same look at its files as before a transaction): StoreFilesChanged where
    // they were removed or given a second name. Where it fails, the store is read on as before.
    void openForWriting();

    // Whether opening made a new store.
    bool created() const noexcept { return mCreated; }
    // Raises StoreError when any page of the file is damaged (SqliteSession::checkWhole).
    void checkWhole();
    const std::string& path() const noexcept { return mPath; }
    // The connection itself, looked at as before a transaction, for backing up and restoring the
    // store whole; use it in one thread, while no other opening anew can replace it.
    SqliteConnection& connection();
    // The recorded changes that match query; none for a store of a schema before version 3.
    std::vector<Change> readHistory(const HistoryQuery& query);
    // The attribute's value as stored, whole; StoreError for a store of a schema before version 3.
    RecordedValue readStored(NodeKey node, std::int32_t id);

    NodeKey rootKey() override;
    NodeKey child(NodeKey parent, std::int32_t id) override;
    bool hasAttribute(NodeKey node, std::int32_t id) override;
    RemAttributeValue getRecord(NodeKey node, std::int32_t id) override;
    bool getBool(NodeKey node, std::int32_t id) override;
    std::string getString(NodeKey node, std::int32_t id) override;
    void setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) override;
    void setString(NodeKey node, std::int32_t id, const std::string& text) override;
    void setBool(NodeKey node, std::int32_t id, bool flag) override;
    void beginTransaction() override;
    void beginReadTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() noexcept override;

private:
    // The opening to use now: inside a transaction the one that began it; outside one, looked
    // at first and opened anew where the files changed (or the last opening anew failed). Call
    // under mMutex.
    SqliteSession& session();
    // Opens the store anew after change, or raises StoreFilesChanged where that would lose or
    // mix writes. Call under mMutex, outside a transaction.
    void openAnew(StoreFiles::Change change);
    // Whether the log at the store's path holds no frame and no other program has the index
    // beside it open: nobody has written through it.
    bool logTakenByNone() const;

    std::mutex mMutex;
    const std::string mPath;
    StoreAccess mAccess;
    // As mSession found them: a reader notes them before it opens them, so that what another
    // program makes meanwhile shows at its first look; a writer after, as its opening makes a
    // log and index where they are missing.
    StoreFiles mFiles;
    std::unique_ptr<SqliteSession> mSession;  // none once opening anew failed
    const bool mCreated;
    // Each child key handed out, with its parent and id: a store opened anew must keep them.
    std::map<NodeKey, std::pair<NodeKey, std::int32_t>> mChildren;
};

}  // namespace kez::ctlrsvc::persistlib
