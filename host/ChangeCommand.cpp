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

// "name: old -> new", or nothing when the value stays as it was.
std::string changeLine(const Reading& before, const Change& change) {
    if (before.value == change.value) return {};
    return change.setting->name + std::string(": ") + shortened(shownValue(before)) + " -> " +
           shortened(formatValue(*change.setting, change.value)) + '\n';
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
    if (!writing) session.err << kMessagePrefix << "dry run: nothing was written\n";
    return Success;
}

}  // namespace cs2host
