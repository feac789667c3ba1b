/*
 * Turns the process arguments into a Request, or into the exit code to end with when help, the
 * version or a usage error has already been printed. The arguments are scanned twice: a light scan
 * finds the command word, so that an unknown one gets a suggestion and only the named command's
 * options are registered, then CLI11 parses everything. The option tables drive the registration,
 * and each option writes straight into the Request through a member pointer. The scan must
 * therefore know which global options consume the next argument.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "CommandTable.h"
#include "Failures.h"
#include "Nearest.h"

namespace cs2host {

namespace {

// CS2_DEFAULT_STORE has to expand to a string literal, since it is joined to the raw strings on
// either side at compile time.
constexpr const char* kFooter = R"(Settings are named as the operations are, without get, set or is, in any case
(renderingIntent449, text446, monochrome381, flag485), or by their attribute id
(449). Switches take on/off, true/false, yes/no, 1/0; enumerations a value's name
or number; texts anything. "cs2-host describe NAME" lists what a setting takes.
In show, "*" marks a value that differs from its factory value.

The store is --store, else the file $CS2_STORE names, else )" CS2_DEFAULT_STORE R"(
(a relative name in the working directory), always a file name. set, reset and
import make a store that does not exist, with the factory settings; the other
commands show the factory settings and make nothing. Reading needs read
permission only and never writes. A new store, its log and index are for its
owner and group only (0660 less the umask).

Exit codes:
  0  success; for set, reset and import: the change was made (also when its
     confirmation could not be printed, which is then said on standard error)
  1  any other failure: no plug-in, output that could not be written, or a store
     that is unreadable, locked, not a settings store or damaged (the file is left
     as it is)
  2  usage error, or a value that is not allowed (nothing is written)
  3  a stored value that cannot be shown: one the plug-in cannot translate, or a
     damaged attribute (its report is shown; the other settings are still shown;
     set or reset of that setting replaces it)
  141  watch: the reader of its output closed the pipe)";

// Whether argument is a global option that takes a value in the next argument.
bool takesValue(const std::string& argument) {
    // Only the exact name counts: "--store=a.db" carries its value in the same argument, so
    // nothing after it is to be skipped.
    for (const CommandOption& option : kGlobalOptions)
        if (argument == option.name) return !std::holds_alternative<bool Request::*>(option.member);
    return false;
}

// The first argument that is neither an option nor an option's value: the command.
std::string commandWord(int argc, char** argv) {
    // For "--store a.db show", the option at 1 skips "a.db" at 2, and "show" at 3 is returned. An
    // empty argument ends the scan and reads as no command, which is left to the parser.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (takesValue(argument))
            ++i;
        else if (argument.empty() || argument[0] != '-')
            return argument;
    }
    return {};
}

// Refuses a command word that names no command, suggesting the nearest; false then.
bool knownCommand(const std::string& word) {
    if (findCommand(word) != nullptr) return true;
    std::vector<std::string_view> names;
    for (const Command& command : commands()) names.push_back(command.name);
    const std::string suggestion = didYouMean(word, names);
    std::cerr << kMessagePrefix << "no command \"" << word << '"'
              << (suggestion.empty() ? " (cs2-host --help lists them)" : suggestion) << '\n';
    return false;
}

// One option of a command, bound to its member of request.
CLI::Option* addedOption(CLI::App& command, const CommandOption& option, Request& request) {
    // The parser keeps a reference to the member and fills it while parsing, so request must
    // outlive the parse. The branch is chosen at compile time for each member type: a bool becomes
    // a flag without a value, any other type an option with one.
    return std::visit(
        [&](auto member) -> CLI::Option* {
            auto& target = request.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(target)>, bool>)
                return command.add_flag(option.name, target, option.help);
            else
                return command.add_option(option.name, target, option.help);
        },
        option.member);
}

// An option's text given empty names nothing (no store, no time, no id): refused, not taken
// as the option left out.
constexpr const char* kEmptyValue = "the value is empty";

std::string refusedIfEmpty(const std::string& value) { return value.empty() ? kEmptyValue : std::string(); }

void addOptions(CLI::App& command, const CommandOptions& options, Request& request) {
    for (const CommandOption& option : options) {
        CLI::Option* added = addedOption(command, option, request);
        // A validator refuses by returning a non-empty message. Positional arguments are exempt,
        // so an empty text can still be given as one.
        if (!isArgument(option) && std::holds_alternative<std::string Request::*>(option.member))
            added->check(CLI::Validator(refusedIfEmpty, ""));
        if (option.required) added->required();
        // One value per use: an option bound to a container would otherwise also take the words
        // that follow.
        if (option.single) added->expected(1);
        // A most of 0 means no range, and least is then ignored.
        if (option.most != 0) added->check(CLI::Range(option.least, option.most));
        // get_option throws for a name not yet added, so the excluded option must stand earlier in
        // the same table. The exclusion works both ways, so one side naming it is enough.
        if (option.excludes != nullptr) added->excludes(command.get_option(option.excludes));
    }
}

std::string failureMessage(const CLI::App*, const CLI::Error& error) {
    return kMessagePrefix + std::string(error.what()) + "\n" + kMessagePrefix + "cs2-host --help tells what it takes\n";
}

}  // namespace

std::variant<Request, ExitCode> parseCommandLine(int argc, char** argv) {
    const std::string word = commandWord(argc, argv);
    // Without a word the parser goes on, as --help and --version need no command.
    if (!word.empty() && !knownCommand(word)) return Usage;
    Request request;
    CLI::App app("Loads the colour settings plug-in and shows or changes its settings.", "cs2-host");
    addOptions(app, kGlobalOptions, request);
    app.set_version_flag(kVersionFlag, kVersionText);
    app.footer(kFooter);
    app.require_subcommand(1);
    // Lets global options follow the command, as in "show --store a.db". Subcommands inherit this
    // when they are created, so it must come before the loop.
    app.fallthrough();
    // Only the command named gets its options: the parser takes one command, and help
    // lists the others by name.
    for (const Command& command : commands()) {
        CLI::App& subcommand = *app.add_subcommand(command.name, command.help);
        if (word == command.name) addOptions(subcommand, command.options, request);
    }
    app.failure_message(&failureMessage);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // Help and version requests arrive as CLI::Success, which derives from ParseError and so
        // must be caught first.
        app.exit(done);
        return Success;
    } catch (const CLI::ParseError& error) {
        // Prints the message through failureMessage; the library's own exit code is dropped in
        // favour of Usage.
        app.exit(error);
        return Usage;
    }
    // front() is there because require_subcommand(1) made the parse fail otherwise.
    request.command = findCommand(app.get_subcommands().front()->get_name());
    return request;
}

}  // namespace cs2host
