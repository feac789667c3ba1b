// A setting read through the published IRemAccess instance: its value, the plug-in's
// report when it cannot translate the stored value, or the store's word that the attribute
// is damaged. Other failures of the store pass on as exceptions. Used on the host's one thread.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ExitCode.h"
#include "Setting.h"
#include "lang/LangControl.h"
#include "persist/StoreBackend.h"

namespace cs2host {

struct Reading {
    const Setting* setting;
    std::optional<Value> value;
    // When value is not set, exactly one of these says why.
    std::optional<kez::lang::AssertionReport> failure;
    std::optional<std::string> damage;

    // Whether the value differs from the factory value.
    bool changed() const { return value && *value != setting->factory; }
};

// Needs the throwing assertion handler installed, so that a report reaches the host.
Reading readSetting(kez::ctlrsvc::cs2::IRemAccess& access, const Setting& setting);
// The settings named (all twenty when which is empty), read in one read transaction of store,
// so that they show one state of it.
std::vector<Reading> readSettings(kez::ctlrsvc::cs2::IRemAccess& access,
                                  const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend>& store,
                                  const std::vector<const Setting*>& which = {});

// Writes, for each reading that failed, the setting's name and the plug-in's report in
// full or the damage, and how to repair it; Untranslatable when there was any, else Success.
ExitCode reportFailures(const std::vector<Reading>& readings, std::ostream& err);

}  // namespace cs2host
