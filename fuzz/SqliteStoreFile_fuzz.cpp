// Bytes as a settings store file and the files SQLite keeps beside it: the store's bytes,
// then, each after its mark, those of a rollback journal and of a write-ahead log. The files
// are laid out in a directory of their own and the store is opened as cs2-host opens it,
// once for reading and once, from the same files, for writing. A refused store leaves every
// file as it was, with none gone and none new. An opened one works as the host uses it: show
// reads all twenty settings, an export and import give each back unchanged, and a set
// writes one in one transaction that reads back; no new file is left beside it afterwards,
// and a reader has not changed a store that had nothing beside it. A store is made only
// over files in which SQLite finds nothing, and then holds the factory settings.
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
const std::string kJournalName = kStoreName + "-journal";
const std::string kLogName = kStoreName + "-wal";
// What comes before the journal's bytes and the log's in an input.
constexpr std::string_view kJournalMark = "<journal>";
constexpr std::string_view kLogMark = "<wal>";

// Bytes 18 and 19 of an SQLite header, the write and read format versions: 2 for WAL.
constexpr std::size_t kFormatVersionOffset = 18;
constexpr char kWalFormat = 2;

struct Opening {
    StoreAccess access;
    const char* name;
};

constexpr Opening kOpenings[] = {{StoreAccess::Reading, "reading"}, {StoreAccess::Writing, "writing"}};

// STORE [kJournalMark JOURNAL] [kLogMark LOG]: the first journal mark, then the first log
// mark after it, end the parts before them.
Files filesOf(std::string_view input) {
    const std::size_t journalAt = input.find(kJournalMark);
    const std::size_t logAt =
        input.find(kLogMark, journalAt == std::string_view::npos ? 0 : journalAt + kJournalMark.size());
    Files files{{kStoreName, std::string(input.substr(0, std::min(journalAt, logAt)))}};
    if (journalAt != std::string_view::npos) {
        const std::size_t from = journalAt + kJournalMark.size();
        files[kJournalName] = input.substr(from, logAt == std::string_view::npos ? logAt : logAt - from);
    }
    if (logAt != std::string_view::npos) files[kLogName] = input.substr(logAt + kLogMark.size());
    return files;
}

bool inWalMode(const std::string& bytes) {
    return bytes.size() > kFormatVersionOffset + 1 && bytes[kFormatVersionOffset] == kWalFormat &&
           bytes[kFormatVersionOffset + 1] == kWalFormat;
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
    const Files after = files.now();
    for (const auto& file : after)
        if (input.count(file.first) == 0) fail(as + "the store left a new file beside it: " + file.first);
    const bool aloneUnlogged = input.size() == 1 && !inWalMode(input.at(kStoreName));
    if (!writing && aloneUnlogged && after != input)
        fail(as +
             "the store changed the files of a store with nothing beside it: " + cs2fuzz::differences(input, after));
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
