/*
 * Runs the tests written on the fixture once per backend. A table pairs each backend's way of
 * opening a store with its way of meeting that store again; the constructor opens one through the
 * table and makes it current, and the destructor puts a memory store in its place.
 */
#include "StoreBackends.h"

#include "persist/PersistControl.h"

namespace platformtest {

namespace {

using kez::ctlrsvc::persistlib::openMemoryStore;
using kez::ctlrsvc::persistlib::openSqliteStore;
using kez::ctlrsvc::persistlib::Resource;
using kez::ctlrsvc::persistlib::Store;
using kez::ctlrsvc::persistlib::StoreAccess;
using kez::ctlrsvc::persistlib::StoreBackend;

constexpr const char* kStoreFile = "settings.db";
constexpr const char* kClient = "platform test";

const BackendCase kBackends[] = {
    {"Memory", [](const std::string&) { return openMemoryStore(); },
     [](const std::string&, std::shared_ptr<StoreBackend> opened) { return opened; }},
    {"Sqlite", [](const std::string& file) { return openSqliteStore(file).backend; },
     [](const std::string& file, std::shared_ptr<StoreBackend>) {
         // A second connection sees what the first has committed, whereas the memory case hands
         // back the very store it was given.
         return openSqliteStore(file, StoreAccess::Reading).backend;
     }},
};

}  // namespace

void PrintTo(const BackendCase& backend, std::ostream* out) { *out << backend.name; }

// The members are initialized in the order of their declaration: directory, then path, then store,
// each needing the one before.
StoreBackends::StoreBackends() : mFile(mDirectory.file(kStoreFile)), mStore(GetParam().open(mFile)) {
    Store::use(mStore);
}

// The platform lets go of the store before its file goes with the directory.
StoreBackends::~StoreBackends() { Store::useMemory(); }

std::shared_ptr<StoreBackend> StoreBackends::reopened() const { return GetParam().reopen(mFile, mStore); }

Resource StoreBackends::root() {
    Resource::RegisterPersistClient(kClient);
    return Resource::getRoot();
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreBackends, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<BackendCase>& info) { return info.param.name; });

}  // namespace platformtest
