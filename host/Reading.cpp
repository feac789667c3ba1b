#include "Reading.h"

#include "Failures.h"
#include "Settings.h"

namespace cs2host {

Reading readSetting(kez::ctlrsvc::cs2::IRemAccess& access, const Setting& setting) {
    try {
        return Reading{&setting, setting.read(access), std::nullopt};
    } catch (const kez::lang::AssertionFailure& failure) {
        return Reading{&setting, std::nullopt, failure.report()};
    }
}

std::vector<Reading> readSettings(kez::ctlrsvc::cs2::IRemAccess& access) {
    std::vector<Reading> readings;
    for (const Setting& setting : settings()) readings.push_back(readSetting(access, setting));
    return readings;
}

ExitCode reportFailures(const std::vector<Reading>& readings, std::ostream& err) {
    ExitCode code = Success;
    for (const Reading& reading : readings) {
        if (!reading.failure) continue;
        err << "cs2-host: " << reading.setting->name << ": the plug-in cannot translate the stored value:\n";
        writeReport(err, *reading.failure);
        code = Untranslatable;
    }
    if (code != Success) err << "cs2-host: nothing was changed\n";
    return code;
}

}  // namespace cs2host
