// A setting read through the published IRemAccess instance: its value, or the plug-in's
// report when it cannot translate the stored value. Failures of the store pass on as
// exceptions. Used on the host's one thread.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "ExitCode.h"
#include "Setting.h"
#include "lang/Assertion.h"

namespace cs2host {

struct Reading {
    const Setting* setting;
    std::optional<Value> value;
    // Set exactly when value is not.
    std::optional<kez::lang::AssertionReport> failure;

    // Whether the value differs from the factory value.
    bool changed() const { return value && *value != setting->factory; }
};

// Needs the throwing assertion handler installed, so that a report reaches the host.
Reading readSetting(kez::ctlrsvc::cs2::IRemAccess& access, const Setting& setting);
std::vector<Reading> readSettings(kez::ctlrsvc::cs2::IRemAccess& access);

// Writes, for each reading that failed, the setting's name and the plug-in's report in
// full; Untranslatable when there was any, else Success.
ExitCode reportFailures(const std::vector<Reading>& readings, std::ostream& err);

}  // namespace cs2host
