#include "host/serve/SettingsService.h"

#include "host/Settings.h"
#include "host/serve/PageData.h"
#include "persist/PersistControl.h"
#include "persist/StoreHistory.h"

namespace cs2host::serve {

namespace {

using kez::ctlrsvc::persistlib::StoreTransaction;

constexpr std::chrono::seconds kLongestKept{1};

}  // namespace

SettingsService::SettingsService(kez::ctlrsvc::cs2::IRemAccess& access,
                                 std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> store, std::string storePath)
    : mAccess(access), mStore(std::move(store)), mStorePath(std::move(storePath)) {}

void SettingsService::readPage() {
    std::vector<Reading> readings;
    for (const Setting& setting : settings()) readings.push_back(readSetting(mAccess, setting));
    mPage = std::make_shared<const std::string>(dumpJson(serve::pageData(mStorePath, readings, mVersions)));
    mReadAt = Clock::now();
}

std::shared_ptr<const std::string> SettingsService::pageData() {
    const std::lock_guard<std::mutex> lock(mMutex);
    // The versions first and the values after, in one state of the store: a version never
    // comes from a later state than its value.
    StoreTransaction snapshot(mStore, StoreTransaction::Kind::Reading);
    const bool recorded = mVersions.update(*mStore);
    if (recorded || !mPage || Clock::now() - mReadAt >= kLongestKept) readPage();
    snapshot.commit();
    return mPage;
}

SaveOutcome SettingsService::save(const std::vector<Edit>& edits, const std::string& command) {
    const std::lock_guard<std::mutex> lock(mMutex);
    kez::ctlrsvc::persistlib::setChangeCommand(command);
    // The write lock is taken at once, so nothing changes between the versions' check and
    // the writes.
    StoreTransaction transaction(mStore);
    SaveOutcome outcome;
    for (const Edit& edit : edits) {
        const std::int64_t version = SettingVersions::current(*mStore, edit.setting->attribute);
        if (version != edit.version)
            outcome.conflicts.push_back(Conflict{edit.setting, edit.value, readSetting(mAccess, *edit.setting), version});
    }
    if (!outcome.conflicts.empty()) return outcome;
    for (const Edit& edit : edits) {
        // What the attribute held, damaged or not: the write replaces it whatever it is.
        if (readSetting(mAccess, *edit.setting).value == edit.value) continue;
        edit.setting->write(mAccess, edit.value);
        ++outcome.changed;
    }
    transaction.commit();
    mPage.reset();
    return outcome;
}

}  // namespace cs2host::serve
