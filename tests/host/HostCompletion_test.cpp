// The bash completion the build writes, run by bash itself: the words of a command line as bash
// splits them (at "=" too, as COMP_WORDBREAKS has it), the completion function called, what it
// offers read back from COMPREPLY. And what it knows of the commands and their options held
// against what cs2-host --help lists, and the file found where bash-completion looks for it.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "HelpText.h"
#include "HostFixture.h"

namespace {

using cs2hosttest::helpEntries;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

// Empty output gives an empty vector, not one empty line. The rows that expect no offers depend on
// this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Runs the completion file in a new bash for each question, so nothing one call sets is seen by
// the next. offered() asks what a user would be shown, syntax() reads the table behind it, and
// help() gets the program's own account to compare them with.
class HostCompletion : public HostFixture {
protected:
    // The one file in the directory, so completing "sett" as a file name has exactly one answer.
    void SetUp() override { std::ofstream(directory() / "settings.json") << "{}"; }

    // bash -c SCRIPT ARGUMENTS... in directory(), the completion file as $0; fails the test
    // unless it exits 0 and says nothing on standard error.
    std::string bash(const std::string& script, const std::vector<std::string>& arguments = {}) const {
        // The first two options keep the startup files of whoever runs the tests out of the shell.
        // Bash gives the first word after the script to $0 and the rest to $1 onward, which is why
        // the completion file comes right behind the script.
        std::vector<std::string> all{"--norc", "--noprofile", "-c", script, CS2_COMPLETION_FILE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const HostResult result = HostProcess("bash", all, directory()).wait();
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns a string.
        EXPECT_EQ(result.exitCode, 0) << script;
        EXPECT_EQ(result.err, "") << script;
        return result.out;
    }

    // What the completion offers for the last of words, one a line.
    std::vector<std::string> offered(const std::vector<std::string>& words) const {
        // COMP_CWORD is the index of the last word: for "cs2-host get flag" $# is 3 and the index
        // 2. The quotes around $@ keep an empty last word, which stands for a cursor after a
        // blank. Replies are printed in a loop because printf without arguments would still print
        // one empty line.
        return linesOf(bash(R"(source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _cs2_host
                               for reply in "${COMPREPLY[@]}"; do printf '%s\n' "$reply"; done)",
                            words));
    }

    // What the completion's own table says the command takes: its options' and arguments' names.
    std::vector<std::string> syntax(const std::string& command) const {
        std::vector<std::string> names;
        // Keeps what stands before the first blank of each line. In a line without a blank find
        // gives npos, and substr then takes the whole line.
        for (const std::string& line : linesOf(bash(R"(source "$0"; _cs2_host_syntax "$1")", {command})))
            names.push_back(line.substr(0, line.find(' ')));
        return names;
    }

    std::string help(const std::vector<std::string>& arguments) const {
        const HostResult shown = host(arguments);
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return shown.out;
    }
};

struct Completing {
    const char* name;
    // The program's name is left out; the test puts it in front. An equals sign is a word of its
    // own, so "set 486=str" is given as set, 486, = and str.
    std::vector<std::string> words;  // as bash splits the line; the last is completed
    std::vector<std::string> offered;
};

void PrintTo(const Completing& row, std::ostream* out) { *out << row.name; }

class HostCompletions : public HostCompletion, public ::testing::WithParamInterface<Completing> {};

// Compares in order, so a row fixes the sequence of the offers and not just which ones there are.
// COMP_WORDS[0] is the command itself in bash, hence the name added in front.
TEST_P(HostCompletions, OfferWhatTheCommandLineTakesThere) {
    std::vector<std::string> words{"cs2-host"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    EXPECT_THAT(offered(words), ElementsAreArray(GetParam().offered));
}

// The four value names in the order of their numbers, then the two shorter keywords that set
// accepts as well.
const std::vector<std::string> kIntents{
    "perceptual", "relative-colorimetric", "saturation", "absolute-colorimetric", "relative", "absolute"};

// Options already given are not offered again: after --trace, "--t" has no match left. Names given
// to reset are still offered, so flag485 comes back for "flag48". In ValuesWhereEqualsBreaksNoWord
// the whole assignment is one word, as when COMP_WORDBREAKS lacks "=". Bash replaces the whole
// word, so each offer must repeat the name there, while in the split form the value alone is
// offered.
const Completing kCompletions[] = {
    {"Commands",
     {""},
     {"show", "get", "set", "describe", "reset", "export", "import", "lifecycle", "check", "history", "watch", "undo",
      "restore", "backup", "restore-backup", "serve", "passwd"}},
    {"CommandByItsStart", {"l"}, {"lifecycle"}},
    {"CommandAfterAGlobalOptionAndItsValue", {"--store", "s.db", "--trace", "ch"}, {"check"}},
    {"GlobalOptions", {"--v"}, {"--verbose", "--version"}},
    {"GlobalOptionsNotGivenYet", {"--trace", "--t"}, {}},
    {"FileAfterTheStoreOption", {"--store", "sett"}, {"settings.json"}},
    {"SettingNamesAfterGet", {"get", "renderingI"}, {"renderingIntent449", "renderingIntent450"}},
    {"NoSecondSettingAfterGet", {"get", "flag485", ""}, {}},
    {"OptionsAfterGetName", {"get", "flag485", "-"}, {"--json", "--value", "--help"}},
    {"OptionsNotGivenYet", {"get", "--json", "flag485", "--"}, {"--value", "--help"}},
    {"AssignmentNames", {"set", "flag55"}, {"flag550="}},
    {"ValuesRightAfterTheEquals", {"set", "renderingIntent449", "="}, kIntents},
    {"ValuesByTheirStart", {"set", "renderingIntent449", "=", "sat"}, {"saturation"}},
    {"ValuesOfANameInAnyCase", {"set", "RENDERINGINTENT450", "=", "abs"}, {"absolute-colorimetric", "absolute"}},
    {"ValuesOfAnAttributeId", {"set", "486", "=", "str"}, {"strong", "stronger"}},
    {"SwitchValuesAfterAnOption", {"set", "--quiet", "monochrome381", "=", ""}, {"on", "off"}},
    {"FurtherNamesOfValues", {"set", "maximumCoveragePriority763", "=", "col"}, {"color", "colour"}},
    {"NoValuesForAText", {"set", "text446", "=", ""}, {}},
    {"SecondAssignment", {"set", "flag485", "=", "on", "text44"}, {"text446=", "text447="}},
    {"ValuesWhereEqualsBreaksNoWord",
     {"set", "forceBlackOverprint597=t"},
     {"forceBlackOverprint597=text", "forceBlackOverprint597=text-and-graphics"}},
    {"ResetTakesNamesAgainAndAgain", {"reset", "flag485", "flag48"}, {"flag485", "flag481"}},
    {"ResetOptions", {"reset", "--a"}, {"--all"}},
    {"FileForImport", {"import", "--dry-run", "sett"}, {"settings.json"}},
    {"NoValueForANumber", {"lifecycle", "--cycles", ""}, {}},
    {"NothingForACommandThatTakesNothing", {"check", ""}, {}},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, HostCompletions, ::testing::ValuesIn(kCompletions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostCompletion, KnowsTheCommandsAndOptionsThatCs2HostsHelpLists) {
    const std::string global = help({"--help"});
    const std::vector<std::string> commands = helpEntries(global, "Subcommands:");
    // Stops here if the heading in the help is not found, because the loop below would otherwise
    // pass without checking a single command.
    ASSERT_FALSE(commands.empty());
    // The commands must come in the order of the help. The options below are compared without
    // regard to order.
    EXPECT_THAT(offered({"cs2-host", ""}), ElementsAreArray(commands));
    std::vector<std::string> globalOptions = syntax("");
    // The table does not list these two, though the help does, so they are added before comparing.
    globalOptions.insert(globalOptions.end(), {"--help", "--version"});
    EXPECT_THAT(globalOptions, UnorderedElementsAreArray(helpEntries(global, "Options:")));
    for (const std::string& command : commands) {
        const std::string own = help({command, "--help"});
        // The table keeps a command's arguments and options in one list, so the two sections of
        // its help are joined. --help is left out because the table does not name it for each
        // command.
        std::vector<std::string> taken = helpEntries(own, "Positionals:");
        for (const std::string& option : helpEntries(own, "Options:"))
            if (option != "--help") taken.push_back(option);
        EXPECT_THAT(syntax(command), UnorderedElementsAreArray(taken)) << command;
    }
}

TEST_F(HostCompletion, IsWhereBashCompletionLoadsItFrom) {
    // share/ of the build, as /usr/share is of the installed package.
    const std::filesystem::path share =
        std::filesystem::path(CS2_COMPLETION_FILE).parent_path().parent_path().parent_path();
    // Needs bash-completion installed under /usr/share. Its own loader searches the build's share
    // directory through XDG_DATA_DIRS, and complete -p prints the registration only if the load
    // succeeded. Completing "des" in the same shell then shows that the function was defined as
    // well.
    EXPECT_EQ(bash(R"(source /usr/share/bash-completion/bash_completion
                      XDG_DATA_DIRS=$1 __load_completion cs2-host && complete -p cs2-host
                      COMP_WORDS=(cs2-host des); COMP_CWORD=1; _cs2_host; printf '%s\n' "${COMPREPLY[@]}")",
                   {share.string()}),
              "complete -F _cs2_host cs2-host\ndescribe\n");
}

}  // namespace
