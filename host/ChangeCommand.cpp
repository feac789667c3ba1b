#include "Commands.h"

#include "Failures.h"

#include "Reading.h"
#include "ReadingOutput.h"
#include "Values.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::StoreTransaction;

// A value longer than this is shown by its start and its length.
constexpr std::size_t kLongestShown = 80;

std::string shortened(std::string shown) {
    if (shown.size() <= kLongestShown) return shown;
    const std::size_t length = shown.size();
    std::size_t cut = kLongestShown;
    // Not inside a character: back to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
    return shown + "... (" + std::to_string(length) + " bytes)";
}

bool changes(const Reading& before, const Change& change) { return before.value != change.value; }

// "name: old -> new", or nothing when the value stays as it was.
std::string changeLine(const Reading& before, const Change& change) {
    if (!changes(before, change)) return {};
    return change.setting->name + std::string(": ") + shortened(shownValue(before)) + " -> " +
           shortened(formatValue(*change.setting, change.value)) + '\n';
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
    if (!writing) session.err << kMessagePrefix << "dry run: nothing was written\n";
    return Success;
}

}  // namespace cs2host
