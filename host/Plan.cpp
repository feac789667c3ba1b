#include "Plan.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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

std::vector<Change> assignments(const Request& request) {
    std::vector<Change> changes;
    for (const std::string& argument : request.arguments) changes.push_back(assignment(argument));
    return changes;
}

std::vector<Change> resets(const Request& request) {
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
    std::ifstream file(request.file);
    if (!file) throw HostError(Failure, "cannot read " + request.file + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    Json document;
    try {
        document = Json::parse(text.str());
    } catch (const Json::exception& error) {
        // A syntax error, or a number too large for a double (out_of_range, not parse_error).
        throw HostError(Usage, request.file + " is not JSON: " + error.what());
    }
    return importDocument(document);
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
