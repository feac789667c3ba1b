// Bytes as a settings store file and the files SQLite keeps beside it: the store's bytes,
// then, each after its mark, those of a rollback journal, of a write-ahead log and of the
// log's index. The files are laid out in a directory of their own and the store is opened
// as cs2-host opens it, once for reading and once, from the same files, for writing. A
// refused store leaves every file as it was, with none gone and none new. An opened one
// works as the host uses it: show reads all twenty settings, an export and import give each
// back unchanged, and a set writes one in one transaction that reads back. A reader, and
// the full check it may run, change no file at all; a writer leaves nothing new beside the
// store but its log and the log's index. A store is made only over files in which SQLite
// finds nothing, and then holds the factory settings.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ExportRoundTrip.h"
#include "Finding.h"
#include "ScratchFiles.h"
#include "ctlrsvc/RemAccess.h"
#include "host/CommandTable.h"
#include "host/Commands.h"
#include "host/Reading.h"
#include "host/Session.h"
#include "host/Settings.h"
#include "lang/LangControl.h"
#include "persist/PersistControl.h"
#include "persist/Resource.h"
#include "persist/StoreError.h"

namespace {

using cs2fuzz::fail;
using cs2fuzz::Files;
using cs2fuzz::ScratchFiles;
using cs2host::Reading;
using cs2host::Setting;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;
using kez::ctlrsvc::persistlib::StoreError;

const std::string kStoreName = "store.db";
const std::string kLogName = kStoreName + "-wal";
const std::string kIndexName = kStoreName + "-shm";

// A file beside the store: what comes before its bytes in an input, and its name.
struct Companion {
    std::string_view mark;
    std::string name;
};

// In the order they follow the store's bytes in an input.
const Companion kCompanions[] = {{"<journal>", kStoreName + "-journal"}, {"<wal>", kLogName}, {"<shm>", kIndexName}};

struct Opening {
    StoreAccess access;
    const char* name;
};

constexpr Opening kOpenings[] = {{StoreAccess::Reading, "reading"}, {StoreAccess::Writing, "writing"}};

// STORE [<journal> JOURNAL] [<wal> LOG] [<shm> INDEX]: the first mark of each companion
// after the parts before it ends the part before it.
Files filesOf(std::string_view input) {
    Files files;
    std::string* part = &files[kStoreName];
    std::size_t from = 0;
    for (const Companion& companion : kCompanions) {
        const std::size_t at = input.find(companion.mark, from);
        if (at == std::string_view::npos) continue;
        *part = input.substr(from, at - from);
        from = at + companion.mark.size();
        part = &files[companion.name];
    }
    *part = input.substr(from);
    return files;
}

// Whether SQLite, opening copies of the files as any program would (rolling a hot journal
// back, reading a log), finds a database without tables or any other object in them.
bool sqliteFindsNothing(const Files& input) {
    const ScratchFiles copy(input);
    sqlite3* db = nullptr;
    bool empty = false;
    if (sqlite3_open_v2(copy.path(kStoreName).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            empty = sqlite3_column_int64(count, 0) == 0;
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return empty;
}

// Sets one setting to its factory value as cs2-host's set does, then reads it back.
void setOne(kez::ctlrsvc::cs2::IRemAccess& access, const std::shared_ptr<StoreBackend>& store, const Setting& setting) {
    cs2host::Request request;
    request.command = cs2host::findCommand("set");
    cs2host::Plan plan;
    plan.changes.push_back(cs2host::Change{&setting, setting.factory});
    std::ostringstream out;
    cs2host::Session session{request, plan, access, store, out, out};
    cs2host::changeSettings(session);
    if (cs2host::readSettings(access, store, {&setting}).front().value != setting.factory)
        fail(std::string("a set of ") + setting.name + " does not read back");
}

// What show prints, in lines and in JSON, then the round trip through an export.
std::vector<Reading> showAndExport(kez::ctlrsvc::cs2::IRemAccess& access, const std::shared_ptr<StoreBackend>& store) {
    cs2host::Request request;
    request.command = cs2host::findCommand("show");
    const cs2host::Plan plan;
    std::ostringstream out;
    for (const bool json : {false, true}) {
        request.json = json;
        cs2host::Session session{request, plan, access, store, out, out};
        cs2host::showSettings(session);
    }
    return cs2fuzz::checkExportRoundTrip(access, store);
}

// Uses the store as the host does while the module serves; a setting to write when writing.
void use(const std::shared_ptr<StoreBackend>& backend, bool created, const Setting* written) {
    const kez::lang::ThrowingAssertionHandler assertions;
    Store::use(backend);
    try {
        kez::ctlrsvc::cs2::RemAccess access;
        try {
            for (const Reading& reading : showAndExport(access, backend))
                if (created && reading.value != reading.setting->factory)
                    fail(std::string("a new store lacks the factory value of ") + reading.setting->name);
            if (written != nullptr) setOne(access, backend, *written);
        } catch (const StoreError& error) {
            if (created) fail(std::string("a new store cannot be used: ") + error.what());
        }
        access.disconnect();
    } catch (const StoreError& error) {
        // Only binding to the settings node raises here.
        if (created) fail(std::string("a new store has no settings node: ") + error.what());
        // The registration made before the failure stays; end it, as disconnect would.
        Resource::UnregisterPersistClient();
    }
    // As cs2-host ends: the file closes when the last handle goes.
    Store::use(nullptr);
}

// The full check of an opened store: it passes, or it names what is damaged.
void checkWhole(const std::string& path) {
    try {
        kez::ctlrsvc::persistlib::checkSqliteStore(path);
    } catch (const StoreError&) {
        // Damage the opening's own checks let pass, which reading it may meet too.
    }
}

void openAndUse(const Files& input, const Opening& opening, const Setting& written) {
    const ScratchFiles files(input);
    const std::string as = std::string("opened for ") + opening.name + ", ";
    std::shared_ptr<StoreBackend> backend;
    bool created = false;
    try {
        auto opened = kez::ctlrsvc::persistlib::openSqliteStore(files.path(kStoreName), opening.access);
        backend = std::move(opened.backend);
        created = opened.created;
    } catch (const StoreError& refused) {
        const std::string changes = cs2fuzz::differences(input, files.now());
        if (!changes.empty()) fail(as + "the store refused the file (" + refused.what() + ") but " + changes);
        return;
    }
    if (created && !sqliteFindsNothing(input)) fail(as + "a new store was made over a database");
    const bool writing = opening.access == StoreAccess::Writing;
    use(backend, created, writing ? &written : nullptr);
    backend.reset();
    if (!writing) checkWhole(files.path(kStoreName));
    const Files after = files.now();
    if (!writing && after != input) fail(as + "reading changed the files: " + cs2fuzz::differences(input, after));
    for (const auto& file : after)
        if (input.count(file.first) == 0 && file.first != kLogName && file.first != kIndexName)
            fail(as + "the store left a new file beside it: " + file.first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Files files = filesOf(input);
    const std::vector<Setting>& settings = cs2host::settings();
    const Setting& written = settings[std::hash<std::string_view>{}(input) % settings.size()];
    for (const Opening& opening : kOpenings) openAndUse(files, opening, written);
    return 0;
}
