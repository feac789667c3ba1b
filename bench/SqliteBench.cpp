// The SQLite store: a text get and set through the plug-in's published instance against the
// statements the store prepares, run directly on a connection of the bench's own with the
// same journal mode and synchronisation; the set also records the change in the store's
// history, the floor's upsert writes the value alone. Every set writes a text that differs from the
// stored one (each repetition starts from the text its second write writes); before each
// repetition of a get, another process writes a new text, which the plug-in's next read
// must return.
#include "Suites.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "RawSqlite.h"
#include "Suite.h"

namespace cs2bench {

namespace {

using kez::ctlrsvc::cs2::IRemAccess;

constexpr std::int32_t kTextAttribute = 446;
constexpr const char* kIncoherent = "the plug-in did not read what another process had just written";

// Writes text as the settings node's attribute id from a child process, as another program would.
void writeFromAnotherProcess(const std::string& path, std::int32_t id, const std::string& text) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            RawSqlite store(path);
            store.upsertText(store.settingsNodeKey(), id, text);
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("bench: another process could not write to the store");
}

}  // namespace

void registerSqliteBenchmarks(BenchSession& session, const std::string& path) {
    IRemAccess* const access = &session.remAccess();
    // Shared by the benchmarks' lambdas, which outlive this call; used by one thread at a time.
    const std::shared_ptr<RawSqlite> raw = std::make_shared<RawSqlite>(path);
    const std::int64_t node = raw->settingsNodeKey();
    const auto writtenElsewhere = [access, path, round = 0](benchmark::State& state) mutable {
        const std::string text = kTexts[0] + ", round " + std::to_string(++round);
        writeFromAnotherProcess(path, kTextAttribute, text);
        if (access->getText446() != text) state.SkipWithError(kIncoherent);
    };

    compareWithFloor(
        "sqlite/getText446", "SQLite text get (getText446)", ratioAtMost(1.5, AllocationRule::Unchecked),
        writtenElsewhere, [access](std::size_t) { benchmark::DoNotOptimize(access->getText446()); },
        [raw, node](std::size_t) { benchmark::DoNotOptimize(raw->selectText(node, kTextAttribute)); });
    const auto storeSecondText = [access] { access->setText446(kTexts[1]); };
    compareWithFloor(
        "sqlite/setText446", "SQLite text set with history (setText446)", ratioAtMost(1.15, AllocationRule::Unchecked),
        storeSecondText, [access](std::size_t i) { access->setText446(kTexts[i & 1]); },
        [raw, node](std::size_t i) { raw->upsertText(node, kTextAttribute, kTexts[i & 1]); });
}

}  // namespace cs2bench
