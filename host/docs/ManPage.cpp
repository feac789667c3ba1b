#include "host/docs/ManPage.h"

#include <string>

#include "host/CommandTable.h"
#include "host/Settings.h"
#include "host/Values.h"

namespace cs2host {

namespace {

// text as roff prints it: a backslash and a minus sign as they are, and never read as a request.
std::string roff(const std::string& text) {
    std::string escaped = !text.empty() && (text[0] == '.' || text[0] == '\'') ? "\\&" : "";
    for (const char c : text) escaped += c == '\\' ? std::string("\\e") : c == '-' ? "\\-" : std::string(1, c);
    return escaped;
}

// In bold or italics, then back to the font before.
std::string bold(const std::string& text) { return "\\fB" + roff(text) + "\\fP"; }
std::string italic(const std::string& text) { return "\\fI" + roff(text) + "\\fP"; }

// An option in bold, an argument in italics.
std::string named(const std::string& name) { return name[0] == '-' ? bold(name) : italic(name); }

// "--cycles N", "NAME", "NAME ...".
std::string term(const CommandOption& option) {
    if (isArgument(option)) return named(option.name) + (repeats(option) ? " ..." : "");
    return named(option.name) + (takesValue(option) ? ' ' + italic(valueOf(option)) : "");
}

// The options as a command's usage writes them: each in brackets unless it is required.
std::string usage(const CommandOptions& options) {
    std::string text;
    for (const CommandOption& option : options)
        text += (text.empty() ? "" : " ") + (option.required ? term(option) : '[' + term(option) + ']');
    return text;
}

// A tagged paragraph for each option: its term, then its help and its limits as sentences.
std::string paragraphs(const CommandOptions& options) {
    std::string text;
    for (const CommandOption& option : options) {
        text += ".TP\n" + term(option) + '\n' + roff(option.help) + '.';
        if (option.most != 0)
            text += " From " + std::to_string(option.least) + " to " + std::to_string(option.most) + '.';
        if (option.excludes != nullptr) text += " Not with " + named(option.excludes) + '.';
        text += '\n';
    }
    return text;
}

// A subsection for each command: its usage as the heading, its help, its options.
std::string commandSections() {
    std::string text;
    for (const Command& command : commands()) {
        const std::string options = usage(command.options);
        text += ".SS \"" + roff(command.name) + (options.empty() ? "" : ' ' + options) + "\"\n" + roff(command.help) +
                ".\n" + paragraphs(command.options);
    }
    return text;
}

// A tagged paragraph for each setting: its name, attribute id and kind, the values it takes and
// its factory value, as describe prints them.
std::string settingParagraphs() {
    std::string text;
    for (const Setting& setting : settings())
        text += ".TP\n" + bold(setting.name) + " (" + std::to_string(setting.attribute) + ", " +
                kindName(setting.kind) + ")\nValues: " + roff(allowedValues(setting)) +
                ".\n.br\nFactory value: " + roff(formatValue(setting, setting.factory)) + ".\n";
    return text;
}

// Without the last line's end: a marker stands on a line of its own.
std::string lines(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

Fields manPageFields() {
    return Fields{{"VERSION", roff(CS2_VERSION)},         {"PLUGIN", roff(CS2_PLUGIN_FILE)},
                  {"STORE", roff(CS2_DEFAULT_STORE)},     {"LIBRARIES", roff(CS2_LIBRARY_DIR)},
                  {"GLOBAL", usage(kGlobalOptions)},      {"OPTIONS", lines(paragraphs(kGlobalOptions))},
                  {"COMMANDS", lines(commandSections())}, {"SETTINGS", lines(settingParagraphs())}};
}

}  // namespace cs2host
