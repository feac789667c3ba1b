// A read of a large store as whole processes: `cs2-host get text447` on a store of some
// 150 MB (a million changes in its history) against the same get on a store of a few changes,
// as the stores' owner and as a reader who may not write (another user, where the bench runs
// as root; files and folder without write permission besides), each with the store's log
// and index beside it and with the file alone, as a plain copy of it leaves it: what a read
// costs must not grow with what the store holds.
#include "Suites.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "ProgramPath.h"
#include "ScratchStore.h"
#include "Suite.h"
#include "persist/PersistControl.h"

namespace cs2bench {

namespace {

namespace fs = std::filesystem;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::StoreTransaction;

constexpr const char* kHostProgram = "cs2-host";
constexpr const char* kReadSetting = "text447";
constexpr const char* kReadText = "the text both stores hold";
constexpr std::int32_t kChangedAttribute = 446;
constexpr std::int32_t kReadAttribute = 447;
constexpr std::int32_t kSettingsPath[] = {171, 134};
constexpr std::size_t kLargeChanges = 1000000;
constexpr std::size_t kSmallChanges = 2;
constexpr std::size_t kChangesPerTransaction = 10000;
constexpr const char* kLogSuffixes[] = {"-wal", "-shm"};
// The user a reader who may not write runs as, where the bench runs as root: nobody.
constexpr RunAs kNobody{65534, 65534};
constexpr auto kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr auto kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// Runs of each program; the random interleaving shuffles them among the other program's.
constexpr int kRuns = 101;

// A store in a scratch folder of its own. Made read-only, it is given its permissions back
// before the folder is removed.
class Folder {
public:
    ~Folder() {
        std::error_code ignored;
        fs::permissions(folder(), fs::perms::owner_all, ignored);
    }
    const std::string& path() const noexcept { return mStore.path(); }
    fs::path folder() const { return fs::path(path()).parent_path(); }

private:
    ScratchStore mStore;
};

// Makes the store at path with text447 holding kReadText and changes of text446 in its
// history; then folds its log into the file and lets both it and the index go, as SQLite does
// when the last connection to a store closes.
void makeStore(const std::string& path, std::size_t changes) {
    {
        const auto store = openSqliteStore(path).backend;
        auto node = store->rootKey();
        for (const std::int32_t id : kSettingsPath) node = store->child(node, id);
        store->setString(node, kReadAttribute, kReadText);
        for (std::size_t made = 0; made < changes;) {
            StoreTransaction transaction(store);
            for (std::size_t i = 0; i < kChangesPerTransaction && made < changes; ++i, ++made)
                store->setString(node, kChangedAttribute, kTexts[made & 1]);
            transaction.commit();
        }
    }
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(database, "SELECT count(*) FROM attributes", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("bench: cannot fold the log of " + path);
    sqlite3_close(database);
}

// The store at from, copied to to: the file alone, or with the log and index that a write
// made beside it.
void copyStore(const std::string& from, const std::string& to, bool withLog) {
    fs::copy_file(from, to);
    if (!withLog) return;
    {
        const auto store = openSqliteStore(to).backend;
        auto node = store->rootKey();
        for (const std::int32_t id : kSettingsPath) node = store->child(node, id);
        store->setString(node, kChangedAttribute, "written with the log beside it");
    }
    for (const char* suffix : kLogSuffixes)
        if (!fs::exists(to + suffix)) throw std::runtime_error("bench: no log beside " + to);
}

void makeReadOnly(const Folder& folder) {
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(folder.path() + suffix)) fs::permissions(folder.path() + suffix, kReadOnlyFile);
    fs::permissions(folder.folder(), kReadOnlyFolder);
}

// For the timed runs, where a failure cannot be reported more gently: ends the program.
void runOrThrow(const Command& command) {
    if (!command.run()) throw std::runtime_error(std::string("bench: a timed run of ") + command.program() + " failed");
}

struct Variant {
    const char* name;
    const char* label;
    bool owner;
    bool withLog;
};

constexpr Variant kVariants[] = {
    {"largeStore/ownerWithLog", "cs2-host get, 150 MB, owner, log beside", true, true},
    {"largeStore/ownerFileAlone", "cs2-host get, 150 MB, owner, file alone", true, false},
    {"largeStore/readerWithLog", "cs2-host get, 150 MB, reader, log beside", false, true},
    {"largeStore/readerFileAlone", "cs2-host get, 150 MB, reader, file alone", false, false},
};

void registerVariant(const Variant& variant, const std::string& largeStore, const std::string& smallStore) {
    auto onLarge = std::make_shared<Folder>();
    auto onSmall = std::make_shared<Folder>();
    copyStore(largeStore, onLarge->path(), variant.withLog);
    copyStore(smallStore, onSmall->path(), variant.withLog);
    std::optional<RunAs> as;
    if (!variant.owner) {
        makeReadOnly(*onLarge);
        makeReadOnly(*onSmall);
        if (geteuid() == 0) as = kNobody;
    }
    const auto get = [as](const Folder& folder) {
        return std::make_shared<const Command>(
            std::vector<std::string>{besideThisProgram(kHostProgram), "--store", folder.path(), "get", kReadSetting},
            as);
    };
    const auto large = get(*onLarge);
    const auto small = get(*onSmall);
    std::string failure;
    for (const auto& command : {large, small}) {
        std::string output;
        if (!command->run(output) || output.find(kReadText) == std::string::npos)
            failure = std::string(kHostProgram) + " get did not print the stored text: " + output;
    }
    const auto setup = [failure](benchmark::State& state) {
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    };
    const auto benchmarks = compareWithFloor(
        variant.name, variant.label, ratioAtMost(1.20, AllocationRule::Unchecked), setup,
        [onLarge, large](std::size_t) { runOrThrow(*large); }, [onSmall, small](std::size_t) { runOrThrow(*small); });
    for (benchmark::internal::Benchmark* benchmark : benchmarks) benchmark->Iterations(1)->Repetitions(kRuns);
}

}  // namespace

void registerLargeStoreBenchmarks() {
    const Folder large;
    const Folder small;
    makeStore(large.path(), kLargeChanges);
    makeStore(small.path(), kSmallChanges);
    for (const Variant& variant : kVariants) registerVariant(variant, large.path(), small.path());
}

}  // namespace cs2bench
