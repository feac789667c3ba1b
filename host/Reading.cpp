/*
 * Reads settings through the plug-in's access object and turns two kinds of failure into data, so
 * one bad value does not stop the others from being read. A group is read inside a single
 * transaction on the store. The failures are reported afterwards from the collected readings,
 * which also decide the exit code.
 */
#include "Reading.h"

#include "Failures.h"
#include "Settings.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"

namespace cs2host {

Reading readSetting(kez::ctlrsvc::cs2::IRemAccess& access, const Setting& setting) {
    try {
        // The members are filled in the order setting, value, failure, damage. Each return sets
        // exactly one of the last three, and the reporting and printing code relies on that.
        return Reading{&setting, setting.read(access), std::nullopt, std::nullopt};
    } catch (const kez::lang::AssertionFailure& failure) {
        return Reading{&setting, std::nullopt, failure.report(), std::nullopt};
    } catch (const kez::ctlrsvc::persistlib::DamagedAttribute& damage) {
        return Reading{&setting, std::nullopt, std::nullopt, std::string(damage.what())};
    }
}

std::vector<Reading> readSettings(kez::ctlrsvc::cs2::IRemAccess& access,
                                  const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend>& store,
                                  const std::vector<const Setting*>& which) {
    // Opened before the first read and held until the last, since the reads go through access and
    // would otherwise each see the store at their own moment.
    kez::ctlrsvc::persistlib::StoreTransaction snapshot(store,
                                                        kez::ctlrsvc::persistlib::StoreTransaction::Kind::Reading);
    std::vector<Reading> readings;
    // With an empty list this loop reads every setting and the next one runs zero times; otherwise
    // only the next one runs, in the caller's order.
    if (which.empty())
        for (const Setting& setting : settings()) readings.push_back(readSetting(access, setting));
    for (const Setting* setting : which) readings.push_back(readSetting(access, *setting));
    snapshot.commit();
    return readings;
}

ExitCode reportFailures(const std::vector<Reading>& readings, std::ostream& err) {
    ExitCode code = Success;
    for (const Reading& reading : readings) {
        if (reading.value) continue;
        const char* name = reading.setting->name;
        if (reading.failure) {
            err << kMessagePrefix << name << ": the plug-in cannot translate the stored value:\n";
            writeReport(err, *reading.failure);
        } else {
            // Reached only with neither value nor failure, so damage is set and may be
            // dereferenced.
            err << kMessagePrefix << name << ": the stored attribute is damaged: " << *reading.damage << '\n';
        }
        err << kMessagePrefix << name << ": \"cs2-host set " << name << "=VALUE\" or \"cs2-host reset " << name
            << "\" replaces it\n";
        // One failed reading is enough: later good ones skip this line and leave the code as it
        // is.
        code = Untranslatable;
    }
    return code;
}

}  // namespace cs2host
