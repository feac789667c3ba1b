// What the settings page reads from and writes to the store, through the plug-in's published
// instance, and through the store's history for the page's history, undo and the settings'
// versions. One request at a time uses the store, since a store's transactions belong to its
// one connection, not to a thread, and the staging store under the plug-in stages one value
// at a time. The page's data is kept as JSON text, so that a page's GET does not wait for the
// store: read anew after a save or an undo, and when refresh finds that the history holds a
// record not seen yet, or that a second has passed (so a change made past the store, with SQL,
// shows too). The store's watch calls refresh whenever the store may have changed. The store
// looks at its files before each transaction: saves, undos and the page's reads are refused
// (StoreFilesChanged) where it cannot go on with the files at its path. The store is only read
// until the first save or undo opens it for writing, so that serving a store changes nothing in
// it (an older one is changed over to the newest schema by the first change alone). Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cs2/IRemAccess.h"
#include "host/Json.h"
#include "host/Reading.h"
#include "host/StagingStore.h"
#include "host/serve/Clock.h"
#include "host/serve/Edits.h"
#include "host/serve/SettingVersions.h"
#include "persist/PersistControl.h"
#include "persist/StoreFiles.h"

namespace cs2host::serve {

// A setting that changed since the page showed it: what the page would have written, and
// what the store holds now with its version.
struct Conflict {
    const Setting* setting;
    Value yours;
    Reading stored;
    std::int64_t version;
};

struct SaveOutcome {
    std::vector<Conflict> conflicts;  // when not empty, nothing was written
    std::size_t changed = 0;          // values that differed from the stored ones
    // Each edited setting's version after the save.
    std::vector<std::pair<const Setting*, std::int64_t>> versions;
};

struct UndoOutcome {
    // Stale: changes were recorded since the page showed the history; Refused: a setting does
    // not hold what the history says, or was absent before. Nothing was written then.
    enum class Kind { Done, Stale, Refused };
    Kind kind;
    std::string message;             // for Stale and Refused
    std::vector<std::string> lines;  // for Done: "name: old -> new" for each value put back
};

class SettingsService {
public:
    // store: the staging store under the plug-in, which Session::store names too.
    SettingsService(kez::ctlrsvc::cs2::IRemAccess& access, std::shared_ptr<StagingStore> store, std::string storePath);

    // The page's data (host/serve/PageData.h), as last read.
    std::shared_ptr<const std::string> pageData();
    // pageData for a page that asks for it.
    std::shared_ptr<const std::string> shownPageData();
    // The page's data as the store holds it now, read anew where it may have changed.
    std::shared_ptr<const std::string> refresh();

    // The edits in one store transaction, recorded as made by command: all of them, or none
    // where any setting's version is not the edit's. The page's data is read anew afterwards,
    // when it is next asked for.
    SaveOutcome save(const std::vector<Edit>& edits, const std::string& command);

    // {"newest": ID, "changes": [...]}: the newest changes recorded, at most kShownChanges,
    // newest first, each as history --json gives it.
    Json history();
    static constexpr std::size_t kShownChanges = 50;

    // Takes back the change through and every one after it, in one store transaction, as
    // undo does, recorded as made by command; only while newestSeen is still the newest.
    UndoOutcome undo(std::int64_t through, std::int64_t newestSeen, const std::string& command);

private:
    // Call under mMutex.
    void readPage();
    void forgetPage();
    // Once: the store, read until now, opened for writing (where that fails, it is read on).
    // Call under mMutex.
    void openForWriting();
    // HostError (Failure) where the store read before lacked the settings node: the plug-in
    // holds the key a reader gives a missing node, which no writer writes through. Call under
    // mMutex, in the write transaction, which a refusal leaves without the node made.
    void requireSettingsNode();
    std::shared_ptr<const std::string> keptPage();
    // Where the store's files are no longer those the page's data was read from (the store
    // opened anew on others), forgets the versions, so that they are read anew; whether they
    // were. Call under mMutex, in a transaction.
    bool followStore();
    // The store beneath the staging store, which the history is read from and written through.
    kez::ctlrsvc::persistlib::StoreBackend& recorded() const { return mStore->beneath(); }

    kez::ctlrsvc::cs2::IRemAccess& mAccess;
    const std::shared_ptr<StagingStore> mStore;
    const std::string mStorePath;
    // The settings node's key as the store gave it to the plug-in when it was initialised.
    const kez::ctlrsvc::persistlib::NodeKey mSettingsNode;
    std::mutex mMutex;  // the store's use
    bool mWriting = false;
    SettingVersions mVersions;
    Clock::time_point mReadAt;
    std::mutex mPageMutex;  // mPage and mPageFiles alone, held only to copy or look
    std::shared_ptr<const std::string> mPage;
    kez::ctlrsvc::persistlib::StoreFiles mPageFiles;  // the store's files when mPage was read
};

}  // namespace cs2host::serve
