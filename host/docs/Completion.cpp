#include "host/docs/Completion.h"

#include <string>
#include <vector>

#include "host/CaseInsensitive.h"
#include "host/CommandTable.h"
#include "host/Settings.h"
#include "host/Values.h"

namespace cs2host {

namespace {

constexpr const char* kBranchIndent = "    ";
constexpr const char* kPlainCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.=/";

// text as one word of the shell: as it is, or in single quotes.
std::string shellWord(const std::string& text) {
    if (!text.empty() && text.find_first_not_of(kPlainCharacters) == std::string::npos) return text;
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string shellWords(const std::vector<std::string>& texts) {
    std::string line;
    for (const std::string& text : texts) line += (line.empty() ? "" : " ") + shellWord(text);
    return line;
}

// As _cs2_host_syntax prints them: "--json", "--cycles N", "NAME", "NAME ...".
std::vector<std::string> syntaxOf(const CommandOptions& options) {
    std::vector<std::string> lines;
    for (const CommandOption& option : options) {
        const std::string name = option.name;
        if (isArgument(option))
            lines.push_back(repeats(option) ? name + " ..." : name);
        else
            lines.push_back(takesValue(option) ? name + ' ' + valueOf(option) : name);
    }
    return lines;
}

// One branch of a case: "pattern) printf '%s\n' LINE... ;;".
std::string branch(const std::string& pattern, const std::vector<std::string>& lines) {
    return kBranchIndent + pattern + ")" + (lines.empty() ? "" : " printf '%s\\n' " + shellWords(lines)) + " ;;";
}

std::string joined(const std::vector<std::string>& branches) {
    std::string text;
    for (const std::string& line : branches) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string syntaxBranches() {
    std::vector<std::string> branches{branch("''", syntaxOf(kGlobalOptions))};
    for (const Command& command : commands())
        branches.push_back(branch(shellWord(command.name), syntaxOf(command.options)));
    return joined(branches);
}

// The words a person may write for the setting's values: a switch's two, an enumeration's
// names and further names; none for a text.
std::vector<std::string> valuesOf(const Setting& setting) {
    std::vector<std::string> values;
    if (setting.kind == Kind::Switch)
        for (const bool value : {true, false}) values.push_back(plainValue(setting, Value(value)));
    for (const auto names : {setting.names, setting.aliases})
        for (const auto& entry : names) values.push_back(entry.name);
    return values;
}

// One branch for each setting that takes named values, matched by its name in lower case or its attribute id.
std::string valueBranches() {
    std::vector<std::string> branches;
    for (const Setting& setting : settings()) {
        const std::vector<std::string> values = valuesOf(setting);
        if (!values.empty())
            branches.push_back(
                branch(shellWord(lowerCase(setting.name)) + " | " + std::to_string(setting.attribute), values));
    }
    return joined(branches);
}

}  // namespace

Fields completionFields() {
    std::vector<std::string> commandNames;
    for (const Command& command : commands()) commandNames.emplace_back(command.name);
    std::vector<std::string> settingNames;
    for (const Setting& setting : settings()) settingNames.emplace_back(setting.name);
    return Fields{{"COMMANDS", shellWords(commandNames)},
                  {"SYNTAX", syntaxBranches()},
                  {"SETTINGS", shellWords(settingNames)},
                  {"VALUES", valueBranches()}};
}

}  // namespace cs2host
