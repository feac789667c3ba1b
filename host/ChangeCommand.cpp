#include "Commands.h"

#include "Failures.h"

#include "ChangeLine.h"
#include "Reading.h"
#include "ReadingOutput.h"
#include "Values.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::StoreTransaction;

// "name: old -> new", or nothing when the value stays as it was.
std::string changeLine(const Reading& before, const Change& change) {
    if (before.value == change.value) return {};
    return settingChangeLine(change.setting->name, shownValue(before), formatValue(*change.setting, change.value));
}

}  // namespace

ExitCode changeSettings(Session& session) {
    const bool writing = !session.request.dryRun;
    StoreTransaction transaction(session.store,
                                 writing ? StoreTransaction::Kind::Writing : StoreTransaction::Kind::Reading);
    std::string lines;
    for (const Change& change : session.plan.changes) {
        // What the attribute held, damaged or not: the write replaces it whatever it is.
        lines += changeLine(readSetting(session.access, *change.setting), change);
        if (writing) change.setting->write(session.access, change.value);
    }
    transaction.commit();
    if (!session.request.quiet) session.out << lines;
    if (!writing) session.err << kMessagePrefix << kDryRunNote;
    return Success;
}

}  // namespace cs2host
