// Recorded values read as the host reads settings: which of the twenty settings a recorded
// attribute is, and its value as the plug-in translates it, read through the published
// instance from a staging store as show reads a stored value. Lives for one command, on the
// host's one thread.
#pragma once

#include <cstdint>

#include "Reading.h"
#include "Setting.h"
#include "StagingStore.h"
#include "cs2/IRemAccess.h"

namespace cs2host {

class RecordedReader {
public:
    RecordedReader(kez::ctlrsvc::cs2::IRemAccess& access, StagingStore& store);

    // The key of the node that holds the twenty settings, as the store gave it.
    kez::ctlrsvc::persistlib::NodeKey settingsNode() const { return mSettingsNode; }
    // The setting that attribute of node is, or null for one the host does not know.
    const Setting* settingOf(kez::ctlrsvc::persistlib::NodeKey node, std::int32_t attribute) const;

    // value, of an attribute that is not absent, read as setting; needs the throwing
    // assertion handler installed, as readSetting does.
    Reading read(const Setting& setting, const kez::ctlrsvc::persistlib::RecordedValue& value);

private:
    kez::ctlrsvc::cs2::IRemAccess& mAccess;
    StagingStore& mStore;
    kez::ctlrsvc::persistlib::NodeKey mSettingsNode;
};

}  // namespace cs2host
