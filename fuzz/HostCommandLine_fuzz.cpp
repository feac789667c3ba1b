// Bytes as a cs2-host command line and an import document: the arguments are the lines
// before the first NUL byte, the document is all that follows it (and is what an import's
// FILE then holds). Each input is parsed and planned as the host does before it opens a
// store; a usage error is an answer, any other ending is a finding. A plan's values must
// read back unchanged from the document an export of them would write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "Exchange.h"
#include "ExitCode.h"
#include "Plan.h"
#include "ScratchFile.h"

namespace {

using cs2host::Change;
using cs2host::HostError;
using cs2host::Json;
using cs2host::Reading;
using cs2host::Request;

// Takes what is written to standard output and standard error while it lives: CLI11
// prints help, the version and usage errors there.
class CapturedOutput {
public:
    CapturedOutput() : mOut(std::cout.rdbuf(mText.rdbuf())), mErr(std::cerr.rdbuf(mText.rdbuf())) {}
    ~CapturedOutput() {
        std::cout.rdbuf(mOut);
        std::cerr.rdbuf(mErr);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::ostream& stream() noexcept { return mText; }

private:
    std::ostringstream mText;
    std::streambuf* mOut;
    std::streambuf* mErr;
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "fuzz: " << what << '\n';
    std::abort();
}

// The program name, then one argument a line.
std::vector<std::string> commandLineOf(std::string_view lines) {
    std::vector<std::string> arguments{"cs2-host"};
    for (;;) {
        const std::size_t end = lines.find('\n');
        arguments.emplace_back(lines.substr(0, end));
        if (end == std::string_view::npos) return arguments;
        lines.remove_prefix(end + 1);
    }
}

// The export document of changes, or nothing when a text in it is not UTF-8 (the export
// writes such a byte as U+FFFD, so it cannot come back as it was).
bool exportText(const std::vector<Change>& changes, std::string& text) {
    std::vector<Reading> readings;
    for (const Change& change : changes) readings.push_back(Reading{change.setting, change.value, std::nullopt});
    try {
        text = cs2host::exportDocument(readings).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

void checkRoundTrip(const std::vector<Change>& changes) {
    std::string text;
    if (!exportText(changes, text)) return;
    const std::vector<Change> imported = cs2host::importDocument(Json::parse(text));
    bool same = imported.size() == changes.size();
    for (std::size_t i = 0; same && i < changes.size(); ++i)
        same = imported[i].setting == changes[i].setting && imported[i].value == changes[i].value;
    if (!same) fail("the planned values do not read back from their export: " + text);
}

void planRequest(Request& request, std::string_view document, std::ostream& out) {
    const ScratchFile file("import.json", document);
    // Only the fuzzer's document is read: a named file could be any file of the machine.
    if (request.command == "import") request.file = file.path();
    try {
        if (request.command == "describe") {
            cs2host::describeSetting(request, out);
            return;
        }
        checkRoundTrip(cs2host::planFor(request).changes);
    } catch (const HostError& error) {
        if (error.code() != cs2host::Usage) fail("not a usage error: " + std::string(error.what()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view document = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    std::vector<std::string> arguments = commandLineOf(input.substr(0, split));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    CapturedOutput output;
    auto parsed = cs2host::parseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (auto* request = std::get_if<Request>(&parsed)) planRequest(*request, document, output.stream());
    return 0;
}
