/*
 * Turns a request's arguments into settings and parsed values without opening the store. The
 * command's table entry supplies the planner, and the check for repeats runs on its result, so it
 * covers changes from arguments, --all and import documents alike. Plans hold pointers to
 * settings, not copies, so those settings must outlive the plan.
 */
#include "Plan.h"

#include "CommandTable.h"
#include "Exchange.h"
#include "ExitCode.h"
#include "Failures.h"
#include "Settings.h"
#include "Values.h"

namespace cs2host {

namespace {

// Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives the name "a"
// and the value "b=c". "a=" passes an empty value to parseValue.
Change assignment(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw HostError(Usage, "\"" + argument + "\" is not of the form NAME=VALUE");
    const Setting& setting = findSetting(argument.substr(0, equals));
    return Change{&setting, parseValue(setting, argument.substr(equals + 1))};
}

Change factoryValue(const Setting& setting) { return Change{&setting, setting.factory}; }

// Compares addresses, not names, so each planner must point at the one shared Setting object.
void refuseRepeats(const std::vector<Change>& changes) {
    for (auto change = changes.begin(); change != changes.end(); ++change)
        for (auto earlier = changes.begin(); earlier != change; ++earlier)
            if (earlier->setting == change->setting)
                throw HostError(Usage, std::string(change->setting->name) + " is named more than once");
}

}  // namespace

Plan planFor(const Request& request) {
    Plan plan = request.command->plan(request);
    refuseRepeats(plan.changes);
    return plan;
}

Plan planNothing(const Request&) { return Plan{}; }

// Needs at least one argument, as front() on an empty vector is undefined.
Plan planSetting(const Request& request) { return Plan{{&findSetting(request.arguments.front())}, {}}; }

Plan planAssignments(const Request& request) {
    Plan plan;
    std::string refusals;
    for (const std::string& argument : request.arguments) {
        try {
            plan.changes.push_back(assignment(argument));
        } catch (const HostError& refused) {
            // The loop goes on after a refusal to gather the rest. The first message has no prefix
            // here; later ones each begin a new line with it.
            refusals += (refusals.empty() ? "" : "\n" + std::string(kMessagePrefix)) + refused.what();
        }
    }
    if (!refusals.empty()) throw HostError(Usage, refusals);
    return plan;
}

Plan planResets(const Request& request) {
    if (!request.all && request.arguments.empty()) throw HostError(Usage, "reset needs NAME ... or --all");
    Plan plan;
    if (request.all)
        for (const Setting& setting : settings()) plan.changes.push_back(factoryValue(setting));
    // Names given along with --all are added a second time, so planFor then refuses the request as
    // a repeat.
    for (const std::string& name : request.arguments) plan.changes.push_back(factoryValue(findSetting(name)));
    return plan;
}

Plan planImport(const Request& request) {
    return Plan{{}, importDocument(parseDocument(readDocument(request.file), quoted(request.file)))};
}

}  // namespace cs2host
