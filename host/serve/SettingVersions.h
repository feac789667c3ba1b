// The version of each setting as the page checks it: the id of the newest record the store's
// history holds of its attribute (0 where it holds none), so that a save can tell that a
// setting changed since the page showed it. Kept up to date from the records added since it
// last looked. Used under the lock of the store's user (host/serve/SettingsService.h).
#pragma once

#include <cstdint>
#include <map>

#include "persist/StoreBackend.h"

namespace cs2host::serve {

class SettingVersions {
public:
    // Reads what the store recorded since the last call (everything at the first); whether
    // there was anything. Inside a transaction, sees what it sees.
    bool update(kez::ctlrsvc::persistlib::StoreBackend& store);

    std::int64_t of(std::int32_t attribute) const;
    // The id of the newest record of any attribute, as last looked at.
    std::int64_t newest() const noexcept { return mNewest; }

    // The version of attribute as the store has it now.
    static std::int64_t current(kez::ctlrsvc::persistlib::StoreBackend& store, std::int32_t attribute);

private:
    void readAll(kez::ctlrsvc::persistlib::StoreBackend& store);

    bool mRead = false;
    std::int64_t mNewest = 0;
    std::map<std::int32_t, std::int64_t> mVersions;
};

}  // namespace cs2host::serve
