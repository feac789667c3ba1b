#include "Commands.h"

#include <optional>

#include "Reading.h"
#include "ReadingOutput.h"
#include "Values.h"
#include "persist/Store.h"

namespace cs2host {

namespace {

// "name: old -> new", or nothing when the value stays as it was.
std::string changeLine(const Reading& before, const Change& change) {
    if (before.value == change.value) return {};
    return change.setting->name + std::string(": ") + shownValue(before) + " -> " +
           formatValue(*change.setting, change.value) + '\n';
}

}  // namespace

ExitCode changeSettings(Session& session) {
    const bool writing = !session.request.dryRun;
    std::optional<kez::ctlrsvc::persistlib::StoreTransaction> transaction;
    if (writing) transaction.emplace(session.store);
    std::string lines;
    for (const Change& change : session.plan.changes) {
        lines += changeLine(readSetting(session.access, *change.setting), change);
        if (writing) change.setting->write(session.access, change.value);
    }
    if (transaction) transaction->commit();
    session.out << lines;
    if (!writing) session.err << "cs2-host: dry run: nothing was written\n";
    return Success;
}

}  // namespace cs2host
