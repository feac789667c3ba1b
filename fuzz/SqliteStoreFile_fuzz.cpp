// Bytes as a settings store file, opened as cs2-host opens its store and read setting by
// setting through the plug-in's access object, as show reads them. The store either refuses
// the file with StoreError and leaves it exactly as it was, also for the program that opens
// it next, or works: each reading answers, or ends in the converter's report or StoreError.
// A store is made only over a file in which SQLite finds nothing, and then holds the
// factory settings; opening a store already in write-ahead mode writes nothing to it.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Json.h"
#include "Reading.h"
#include "ReadingOutput.h"
#include "RemAccess.h"
#include "ScratchFile.h"
#include "Settings.h"
#include "lang/Assertion.h"
#include "persist/Resource.h"
#include "persist/SqliteBackend.h"
#include "persist/Store.h"
#include "persist/StoreError.h"

namespace {

using cs2host::Reading;
using cs2host::Setting;
using kez::ctlrsvc::cs2::RemAccess;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::SqliteBackend;
using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreError;

// Bytes 18 and 19 of an SQLite header, the write and read format versions: 2 for WAL.
constexpr std::size_t kFormatVersionOffset = 18;
constexpr char kWalFormat = 2;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "fuzz: " << what << '\n';
    std::abort();
}

bool inWalMode(const std::string& bytes) {
    return bytes.size() > kFormatVersionOffset + 1 && bytes[kFormatVersionOffset] == kWalFormat &&
           bytes[kFormatVersionOffset + 1] == kWalFormat;
}

// Whether SQLite reads the file as a database without tables or any other object, looking
// at it as immutable so that nothing is written beside it or into it.
bool holdsNothing(const std::string& path) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    bool empty = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            empty = sqlite3_column_int64(count, 0) == 0;
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return empty;
}

// What the next program to open the file does to it with SQLite's defaults: a hot journal
// left beside it is rolled back into it, a log is folded into it on closing.
void openAsAnotherProgram(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void expectUnchanged(const ScratchFile& file, const std::string& input, const char* when) {
    if (file.bytes() != input) fail(std::string("the store changed the file it refused, ") + when);
}

// The reading as show prints it, in lines and in JSON.
void show(const Reading& reading) {
    std::ostringstream out;
    cs2host::writeLines(out, {reading});
    out << cs2host::dumpJson(cs2host::readingJson(reading));
}

void readEverySetting(RemAccess& access, bool created) {
    for (const Setting& setting : cs2host::settings()) {
        try {
            const Reading reading = cs2host::readSetting(access, setting);
            if (created && reading.value != setting.factory)
                fail(std::string("a new store lacks the factory value of ") + setting.name);
            show(reading);
        } catch (const StoreError& error) {
            if (created) fail(std::string("a new store cannot be read: ") + error.what());
        }
    }
}

void readStore(std::shared_ptr<SqliteBackend> backend) {
    const bool created = backend->created();
    const kez::lang::ThrowingAssertionHandler assertions;
    Store::use(std::move(backend));
    try {
        RemAccess access;
        readEverySetting(access, created);
        access.disconnect();
    } catch (const StoreError& error) {
        // Only binding to the settings node raises here: each reading catches its own.
        if (created) fail(std::string("a new store has no settings node: ") + error.what());
        // The registration made before the failure stays; end it, as disconnect would.
        Resource::UnregisterPersistClient();
    }
    // As cs2-host ends: the file closes when the last handle goes.
    Store::use(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const ScratchFile file("store.db", input);
    const bool empty = holdsNothing(file.path());
    std::shared_ptr<SqliteBackend> backend;
    try {
        backend = std::make_shared<SqliteBackend>(file.path());
    } catch (const StoreError&) {
        expectUnchanged(file, input, "when refusing it");
        openAsAnotherProgram(file.path());
        expectUnchanged(file, input, "after another program opened it");
        return 0;
    }
    if (backend->created() && !empty) fail("a new store was made over a file that holds something");
    if (!backend->created() && inWalMode(input) && file.bytes() != input) fail("opening the store changed it");
    readStore(std::move(backend));
    return 0;
}
