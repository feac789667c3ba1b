// The manual page the build writes, as man shows it: every command cs2-host --help lists with
// the arguments and options its own help names, every setting with the values and the factory
// value describe gives, the exit codes, the environment and the files; and nothing that man,
// groff or lexgrog warn about, as lintian asks of a Debian package's page.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "HelpText.h"
#include "HostFixture.h"

namespace {

using cs2hosttest::helpEntries;
using cs2hosttest::HostFixture;
using cs2hosttest::HostProcess;
using cs2hosttest::HostResult;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kPage = CS2_MANUAL_FILE;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// text with each run of white space, line ends too, as one space.
std::string normalised(const std::string& text) {
    std::istringstream words(text);
    std::string joined;
    for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The lines of text that begin with indent and then no further space.
bool beginsAt(const std::string& line, std::size_t indent) {
    return line.size() > indent && line.find_first_not_of(' ') == indent;
}

// The parts of text that lines beginning at indent start, by their first words.
std::vector<std::string> partsAt(const std::string& text, std::size_t indent) {
    std::vector<std::string> parts;
    for (const std::string& line : linesOf(text)) {
        if (beginsAt(line, indent)) parts.emplace_back();
        if (!parts.empty()) parts.back() += line + '\n';
    }
    return parts;
}

// The part that begins with heading, or nothing.
std::string partNamed(const std::vector<std::string>& parts, const std::string& heading) {
    for (const std::string& part : parts) {
        const std::string first = normalised(part.substr(0, part.find('\n')));
        if (first == heading || first.rfind(heading + ' ', 0) == 0) return part;
    }
    return {};
}

// Whether one of the part's lines, its margin aside, begins with the word, or with a list of
// names that holds it ("-h, --help").
bool hasEntry(const std::string& part, const std::string& word) {
    for (const std::string& line : linesOf(part)) {
        std::istringstream names(line);
        for (std::string name; names >> name;) {
            if (name == word || name == word + ',') return true;
            if (name.back() != ',') break;
        }
    }
    return false;
}

class HostManPage : public HostFixture {
protected:
    HostResult tool(const std::string& program, const std::vector<std::string>& arguments) const {
        return HostProcess(program, arguments, directory()).wait();
    }

    // The page as man shows it 80 columns wide, in sections by their headings.
    std::vector<std::string> sections() const {
        const HostResult shown = tool("env", {"MANWIDTH=80", "man", "-l", kPage});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return partsAt(shown.out, 0);
    }

    std::string output(const std::vector<std::string>& arguments) const {
        const HostResult result = host(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }
};

TEST_F(HostManPage, ManGroffAndLexgrogReadItWithoutAWarning) {
    // As lintian runs it.
    const HostResult man = tool("env", {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80", "man", "--warnings", "-E",
                                        "UTF-8", "-l", "-Tutf8", "-Z", kPage});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.err, "");
    const HostResult groff = tool("groff", {"-ww", "-z", "-man", kPage});
    EXPECT_EQ(groff.exitCode, 0);
    EXPECT_EQ(groff.err, "");
    const HostResult lexgrog = tool("lexgrog", {kPage});
    EXPECT_EQ(lexgrog.exitCode, 0) << lexgrog.out;
    EXPECT_THAT(lexgrog.out, HasSubstr(": \"cs2-host - show and change the colour settings"));
    // The compressed page, which is installed, is the same page.
    EXPECT_EQ(tool("man", {"-l", kPage + ".gz"}).out, tool("man", {"-l", kPage}).out);
}

TEST_F(HostManPage, ListsEveryCommandWithWhatItsHelpSaysItTakes) {
    const std::vector<std::string> page = sections();
    const std::string global = output({"--help"});
    const std::string options = partNamed(page, "OPTIONS");
    for (const std::string& option : helpEntries(global, "Options:"))
        EXPECT_TRUE(hasEntry(options, option)) << option << " is not among the options:\n" << options;

    const std::vector<std::string> commands = helpEntries(global, "Subcommands:");
    ASSERT_FALSE(commands.empty());
    const std::vector<std::string> described = partsAt(partNamed(page, "COMMANDS"), 3);
    for (const std::string& command : commands) {
        const std::string part = partNamed(described, command);
        ASSERT_THAT(part, Not(IsEmpty())) << "no section for " << command;
        const std::string own = output({command, "--help"});
        std::vector<std::string> taken = helpEntries(own, "Positionals:");
        for (const std::string& option : helpEntries(own, "Options:"))
            if (option != "--help") taken.push_back(option);
        for (const std::string& word : taken) {
            EXPECT_THAT(part.substr(0, part.find('\n')), HasSubstr(word)) << command;
            EXPECT_TRUE(hasEntry(part, word)) << command << ' ' << word << " is not described:\n" << part;
        }
    }
}

TEST_F(HostManPage, ListsEverySettingWithTheValuesItTakesAndItsFactoryValue) {
    const std::string settings = normalised(partNamed(sections(), "SETTINGS"));
    const nlohmann::json shown = nlohmann::json::parse(output({"show", "--json"}));
    ASSERT_EQ(shown["settings"].size(), 20u);
    for (const nlohmann::json& setting : shown["settings"]) {
        const std::string name = setting["name"];
        std::string values;
        std::string factory;
        for (const std::string& line : linesOf(output({"describe", name}))) {
            if (line.rfind("  values", 0) == 0) values = normalised(line.substr(8));
            if (line.rfind("  factory", 0) == 0) factory = normalised(line.substr(9));
        }
        EXPECT_THAT(settings, HasSubstr(name + " (" + std::to_string(setting["attribute"].get<int>()) + ", " +
                                        setting["kind"].get<std::string>() + ") Values: " + values +
                                        ". Factory value: " + factory + "."));
    }
}

TEST_F(HostManPage, NamesTheExitCodesTheEnvironmentAndTheFiles) {
    const std::vector<std::string> page = sections();
    const std::string exits = partNamed(page, "EXIT STATUS");
    for (const char* code : {"0", "1", "2", "3"}) EXPECT_TRUE(hasEntry(exits, code)) << code;
    EXPECT_TRUE(hasEntry(partNamed(page, "ENVIRONMENT"), "CS2_STORE"));
    const std::string files = partNamed(page, "FILES");
    EXPECT_TRUE(hasEntry(files, CS2_DEFAULT_STORE));
    EXPECT_TRUE(hasEntry(files, std::string(CS2_LIBRARY_DIR "/") + CS2_PLUGIN_FILE_NAME));
}

}  // namespace
