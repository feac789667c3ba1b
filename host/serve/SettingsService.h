// What the settings page reads from and writes to the store, through the plug-in's published
// instance: the page's data, and saves. One request at a time uses the store, since a store's
// transactions belong to its one connection, not to a thread. The page's data is kept as
// JSON text and read anew only when the store's history holds a record it has not seen, or a
// second after it was read (a change made past the store, with SQL, shows then). Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cs2/IRemAccess.h"
#include "host/Reading.h"
#include "host/serve/Clock.h"
#include "host/serve/Edits.h"
#include "host/serve/SettingVersions.h"
#include "persist/StoreBackend.h"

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
};

class SettingsService {
public:
    SettingsService(kez::ctlrsvc::cs2::IRemAccess& access, std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> store,
                    std::string storePath);

    // The page's data (host/serve/PageData.h), as it is now.
    std::shared_ptr<const std::string> pageData();

    // The edits in one store transaction, recorded as made by command: all of them, or none
    // where any setting's version is not the edit's.
    SaveOutcome save(const std::vector<Edit>& edits, const std::string& command);

private:
    // Call under mMutex.
    void readPage();

    kez::ctlrsvc::cs2::IRemAccess& mAccess;
    const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> mStore;
    const std::string mStorePath;
    std::mutex mMutex;
    SettingVersions mVersions;
    std::shared_ptr<const std::string> mPage;
    Clock::time_point mReadAt;
};

}  // namespace cs2host::serve
