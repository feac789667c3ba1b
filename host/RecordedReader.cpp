#include "RecordedReader.h"

#include "Settings.h"

namespace cs2host {

namespace {

// The node that holds the twenty settings: the root's child 171, its child 134.
constexpr std::int32_t kSettingsPath[] = {171, 134};

}  // namespace

RecordedReader::RecordedReader(kez::ctlrsvc::cs2::IRemAccess& access, StagingStore& store)
    : mAccess(access), mStore(store), mSettingsNode(store.rootKey()) {
    // A store that is only read gives a key that no recorded change names where the node is
    // missing; one that is written has the node already, the plug-in made it on initialise.
    for (const std::int32_t id : kSettingsPath) mSettingsNode = store.child(mSettingsNode, id);
}

const Setting* RecordedReader::settingOf(kez::ctlrsvc::persistlib::NodeKey node, std::int32_t attribute) const {
    if (node != mSettingsNode) return nullptr;
    for (const Setting& setting : settings())
        if (setting.attribute == attribute) return &setting;
    return nullptr;
}

Reading RecordedReader::read(const Setting& setting, const kez::ctlrsvc::persistlib::RecordedValue& value) {
    const StagingStore::Staged staged = mStore.stage(mSettingsNode, setting.attribute, value);
    return readSetting(mAccess, setting);
}

}  // namespace cs2host
