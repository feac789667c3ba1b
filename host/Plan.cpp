#include "Plan.h"

#include "Exchange.h"
#include "ExitCode.h"
#include "Settings.h"
#include "Values.h"

namespace cs2host {

namespace {

Change assignment(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw HostError(Usage, "\"" + argument + "\" is not of the form NAME=VALUE");
    const Setting& setting = findSetting(argument.substr(0, equals));
    return Change{&setting, parseValue(setting, argument.substr(equals + 1))};
}

// Every assignment, or HostError (Usage) naming each one that is wrong, not only the first.
std::vector<Change> assignments(const Request& request) {
    std::vector<Change> changes;
    std::string refusals;
    for (const std::string& argument : request.arguments) {
        try {
            changes.push_back(assignment(argument));
        } catch (const HostError& refused) {
            refusals += (refusals.empty() ? "" : "\ncs2-host: ") + std::string(refused.what());
        }
    }
    if (!refusals.empty()) throw HostError(Usage, refusals);
    return changes;
}

std::vector<Change> resets(const Request& request) {
    if (!request.all && request.arguments.empty()) throw HostError(Usage, "reset needs NAME ... or --all");
    std::vector<Change> changes;
    if (request.all)
        for (const Setting& setting : settings()) changes.push_back(Change{&setting, setting.factory});
    for (const std::string& name : request.arguments) {
        const Setting& setting = findSetting(name);
        changes.push_back(Change{&setting, setting.factory});
    }
    return changes;
}

std::vector<Change> imports(const Request& request) {
    return importDocument(parseDocument(readDocument(request.file), '"' + request.file + '"'));
}

void refuseRepeats(const std::vector<Change>& changes) {
    for (auto change = changes.begin(); change != changes.end(); ++change)
        for (auto earlier = changes.begin(); earlier != change; ++earlier)
            if (earlier->setting == change->setting)
                throw HostError(Usage, std::string(change->setting->name) + " is named more than once");
}

struct Planner {
    const char* command;
    std::vector<Change> (*changes)(const Request& request);
};

constexpr Planner kPlanners[] = {{"set", &assignments}, {"reset", &resets}, {"import", &imports}};

}  // namespace

Plan planFor(const Request& request) {
    Plan plan;
    if (request.command == "get") plan.settings.push_back(&findSetting(request.arguments.front()));
    for (const Planner& planner : kPlanners)
        if (request.command == planner.command) plan.changes = planner.changes(request);
    refuseRepeats(plan.changes);
    return plan;
}

}  // namespace cs2host
