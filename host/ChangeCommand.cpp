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

bool changes(const Reading& before, const Change& change) { return before.value != change.value; }

// "name: old -> new", or nothing when the value stays as it was.
std::string changeLine(const Reading& before, const Change& change) {
    if (!changes(before, change)) return {};
    return settingChangeLine(change.setting->name, shownValue(before), formatValue(*change.setting, change.value));
}

// {"store", "dryRun", "changed", "settings": [{"name", "changed", "before", "after"}, ...]},
// a setting whose stored value could not be read with "error" or "damaged" in place of "before".
Json changesJson(const Session& session, const std::vector<Reading>& before) {
    Json list = Json::array();
    bool any = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Change& change = session.plan.changes[i];
        const bool changed = changes(before[i], change);
        Json entry{{"name", change.setting->name}, {"changed", changed}};
        addValueJson(entry, "before", before[i]);
        entry["after"] = jsonValue(*change.setting, change.value);
        list.push_back(std::move(entry));
        any = any || changed;
    }
    return Json{{"store", session.request.store},
                {"dryRun", session.request.dryRun},
                {"changed", any},
                {"settings", std::move(list)}};
}

}  // namespace

ExitCode changeSettings(Session& session) {
    const bool writing = !session.request.dryRun;
    StoreTransaction transaction(session.store,
                                 writing ? StoreTransaction::Kind::Writing : StoreTransaction::Kind::Reading);
    std::vector<Reading> before;
    for (const Change& change : session.plan.changes) {
        // What the attribute held, damaged or not: the write replaces it whatever it is.
        before.push_back(readSetting(session.access, *change.setting));
        if (writing) change.setting->write(session.access, change.value);
    }
    transaction.commit();
    if (session.request.json) {
        session.out << dumpJson(changesJson(session, before), 2) << '\n';
    } else if (!session.request.quiet) {
        for (std::size_t i = 0; i < before.size(); ++i) session.out << changeLine(before[i], session.plan.changes[i]);
    }
    if (!writing) session.err << kMessagePrefix << kDryRunNote;
    return Success;
}

}  // namespace cs2host
