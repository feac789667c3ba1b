/*
 * Turns the requests of history, watch, undo and restore into plans, without opening a store.
 * History and watch get a query; undo and restore get a target to go back to.
 */
#include "HistoryPlans.h"

#include "ExitCode.h"
#include "Settings.h"
#include "TimeText.h"

namespace cs2host {

namespace {

// More digits than this is no id a store has given.
constexpr std::size_t kMostIdDigits = 18;

// Eighteen digits are at most 999999999999999999, below the 64-bit maximum, so stoll cannot
// overflow. Signs and blanks are refused, and "007" gives 7.
std::int64_t changeId(const std::string& text) {
    const bool digits =
        !text.empty() && text.size() <= kMostIdDigits && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) throw HostError(Usage, "--to: \"" + text + "\" is not the id of a change (history shows them)");
    return std::stoll(text);
}

Plan takingBack(TakeBackTarget target) {
    Plan plan;
    plan.recorded.takeBack = target;
    return plan;
}

}  // namespace

Plan planHistory(const Request& request) {
    Plan plan;
    kez::ctlrsvc::persistlib::HistoryQuery& query = plan.recorded.query;
    for (const std::string& name : request.arguments) {
        const Setting& setting = findSetting(name);
        plan.settings.push_back(&setting);
        query.attributes.push_back(setting.attribute);
    }
    // Without a time sinceMs keeps its default.
    if (!request.time.empty()) query.sinceMs = timeOption("--since", request.time);
    query.limit = request.limit;
    return plan;
}

Plan planUndo(const Request& request) { return takingBack({TakeBackTarget::Kind::LastChanges, request.count}); }

Plan planRestore(const Request& request) {
    // An id wins if the request also holds a time, which is then not even parsed.
    if (!request.changeId.empty()) return takingBack({TakeBackTarget::Kind::AfterChange, changeId(request.changeId)});
    if (request.time.empty()) throw HostError(Usage, "restore needs --to ID or --at TIME");
    return takingBack({TakeBackTarget::Kind::AfterTime, timeOption("--at", request.time)});
}

}  // namespace cs2host
