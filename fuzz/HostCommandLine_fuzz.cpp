// Bytes as a cs2-host command line and an import document: the arguments are the lines
// before the first NUL byte, the document is all that follows it (or what it describes, see
// documentOf) and is what an import's FILE then holds. Each input is parsed and planned as
// the host does before it opens a store; a usage error is an answer, any other ending is a
// finding. A planned import's document must be one the host may take (no larger and no
// deeper than it allows, no member named twice, nothing but JSON); a planned text must be
// UTF-8, and a set of UTF-8 texts alone must be planned. A plan is then carried out on a
// store of factory settings as the host carries it out, and each setting must come back
// unchanged from an export and import.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ExportRoundTrip.h"
#include "Finding.h"
#include "ScratchFiles.h"
#include "ctlrsvc/RemAccess.h"
#include "host/CommandLine.h"
#include "host/CommandTable.h"
#include "host/Commands.h"
#include "host/Exchange.h"
#include "host/ExitCode.h"
#include "host/JsonShape.h"
#include "host/Plan.h"
#include "host/Settings.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"

namespace {

using cs2fuzz::fail;
using cs2host::Change;
using cs2host::HostError;
using cs2host::Kind;
using cs2host::Plan;
using cs2host::Reading;
using cs2host::Request;
using cs2host::Setting;
using kez::ctlrsvc::persistlib::Store;

constexpr const char* kImportFile = "import.json";

// A document that begins with this byte, where no JSON text can begin, is grown from a
// description (see documentOf).
constexpr char kGrowthMark = '\x01';
constexpr std::size_t kGrowthParts = 4;
// Digits of the count beyond these are not read.
constexpr std::size_t kMostCountDigits = 7;
// As far as a grown document goes: past the largest the host reads, which is all it needs.
constexpr std::size_t kLargestGrown = cs2host::kLargestDocument + 1024;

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

// The document bytes stand for: themselves, or after kGrowthMark "COUNT\1HEAD\1UNIT\1TAIL",
// which stands for HEAD, UNIT COUNT times (COUNT in decimal digits) and TAIL, cut at
// kLargestGrown bytes. So a small input can be a document nested a hundred thousand levels
// deep, or one of exactly the largest size the host takes.
std::string documentOf(std::string_view bytes) {
    if (bytes.empty() || bytes.front() != kGrowthMark) return std::string(bytes);
    bytes.remove_prefix(1);
    std::string_view parts[kGrowthParts];
    for (std::size_t i = 0; i < kGrowthParts; ++i) {
        const std::size_t end = i + 1 < kGrowthParts ? bytes.find(kGrowthMark) : std::string_view::npos;
        parts[i] = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    const auto& [count, head, unit, tail] = parts;
    std::size_t times = 0;
    for (std::size_t i = 0; i < std::min(count.size(), kMostCountDigits) && count[i] >= '0' && count[i] <= '9'; ++i)
        times = times * 10 + static_cast<std::size_t>(count[i] - '0');
    std::string document(head.substr(0, kLargestGrown));
    while (times-- > 0 && !unit.empty() && document.size() < kLargestGrown) document += unit;
    document += tail;
    document.resize(std::min(document.size(), kLargestGrown));
    return document;
}

// Whether the request sets texts alone, each setting once, each to UTF-8: a set the host
// must plan.
bool setsUtf8TextsAlone(const Request& request) {
    if (request.command != cs2host::findCommand("set") || request.arguments.empty()) return false;
    std::set<const Setting*> named;
    for (const std::string& argument : request.arguments) {
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) return false;
        const Setting* setting = nullptr;
        try {
            setting = &cs2host::findSetting(argument.substr(0, equals));
        } catch (const HostError&) {
            return false;
        }
        if (setting->kind != Kind::Text || !named.insert(setting).second ||
            !cs2fuzz::isJsonText(argument.substr(equals + 1)))
            return false;
    }
    return true;
}

void checkImportedDocument(const std::string& document) {
    const cs2host::JsonShape shape = cs2host::shapeOf(document);
    if (document.size() > cs2host::kLargestDocument) fail("an import took a document larger than the host allows");
    if (!shape.json) fail("an import took a document that is not JSON");
    if (document.find('\0') != std::string::npos)
        fail("an import took a document holding a NUL byte: it is not JSON, and it was not read to its end");
    if (shape.depth > cs2host::kDeepestDocument)
        fail("an import took a document nested " + std::to_string(shape.depth) + " levels deep");
    if (shape.repeatsMember) fail("an import took a document with an object that names a member twice");
}

void checkPlannedTexts(const Plan& plan) {
    for (const Change& change : plan.changes) {
        const auto* text = std::get_if<std::string>(&change.value);
        if (text != nullptr && !cs2fuzz::isJsonText(*text))
            fail(std::string("a text that is not UTF-8 was planned for ") + change.setting->name);
    }
}

// Carries the plan out on a store of factory settings as the host does, then makes the
// settings' round trip: each planned setting must hold its planned value (a dry run: its
// factory value) on the way out and back.
void carryOut(const Request& request, const Plan& plan) {
    const kez::lang::ThrowingAssertionHandler assertions;
    const auto store = kez::ctlrsvc::persistlib::memoryStoreWithFactorySettings();
    Store::use(store);
    kez::ctlrsvc::cs2::RemAccess access;
    std::ostringstream out;
    std::ostringstream err;
    cs2host::Session session{request, plan, access, store, out, err};
    cs2host::changeSettings(session);
    const std::vector<Reading> readings = cs2fuzz::checkExportRoundTrip(access, store);
    access.disconnect();
    Store::use(nullptr);
    for (const Change& change : plan.changes) {
        const Reading& reading = readings[static_cast<std::size_t>(change.setting - cs2host::settings().data())];
        if (reading.value != (request.dryRun ? change.setting->factory : change.value))
            fail(std::string("after the plan was carried out, ") + change.setting->name + " does not hold its value");
    }
}

void planRequest(Request& request, const std::string& document, std::ostream& out) {
    // Only the fuzzer's document is read: a named file could be any file of the machine.
    const bool importing = request.command == cs2host::findCommand("import");
    const cs2fuzz::ScratchFiles files(importing ? cs2fuzz::Files{{kImportFile, document}} : cs2fuzz::Files{});
    if (importing) request.file = files.path(kImportFile);
    Plan plan;
    try {
        if (request.command == cs2host::findCommand("describe")) {
            cs2host::describeSetting(request, out);
            return;
        }
        plan = cs2host::planFor(request);
    } catch (const HostError& error) {
        if (error.code() != cs2host::Usage) fail("not a usage error: " + std::string(error.what()));
        if (setsUtf8TextsAlone(request)) fail("a set of UTF-8 texts was refused: " + std::string(error.what()));
        return;
    }
    if (importing) checkImportedDocument(document);
    checkPlannedTexts(plan);
    if (!plan.changes.empty()) carryOut(request, plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string document =
        documentOf(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    std::vector<std::string> arguments = commandLineOf(input.substr(0, split));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    CapturedOutput output;
    auto parsed = cs2host::parseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (auto* request = std::get_if<Request>(&parsed)) planRequest(*request, document, output.stream());
    return 0;
}
