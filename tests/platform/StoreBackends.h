// Fixture for the tests of the settings store that hold for every backend: each test gets
// a new store of the backend its case names (in memory, or an SQLite file in a scratch
// directory of its own), made the current store, on the platform PlatformFixture resets.
// One test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "StoredValues.h"
#include "persist/Resource.h"
#include "persist/StoreBackend.h"
#include "support/PlatformFixture.h"
#include "support/ScratchDirectory.h"

namespace platformtest {

// A child of the root that no store holds before a test makes it.
inline constexpr std::int32_t kNodeId = 900;

struct BackendCase {
    const char* name;
    std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> (*open)(const std::string& file);
    // The store as another of its users meets it, once opened is open at file.
    std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> (*reopen)(
        const std::string& file, std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> opened);
};

// Test names and messages show the case by its name.
void PrintTo(const BackendCase& backend, std::ostream* out);

class StoreBackends : public cs2test::PlatformFixture, public ::testing::WithParamInterface<BackendCase> {
protected:
    StoreBackends();
    ~StoreBackends() override;

    kez::ctlrsvc::persistlib::StoreBackend& store() const { return *mStore; }
    const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend>& storePointer() const { return mStore; }
    // Another connection to the SQLite file that only reads it; the one memory store itself.
    std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> reopened() const;
    // Registers a client and fetches the root of the store.
    static kez::ctlrsvc::persistlib::Resource root();
    // Node kNodeId of store, made where store writes and absent.
    static BackendNode nodeOf(kez::ctlrsvc::persistlib::StoreBackend& store) {
        return BackendNode(store, store.child(store.rootKey(), kNodeId));
    }

private:
    cs2test::ScratchDirectory mDirectory;
    std::string mFile;
    std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> mStore;
};

}  // namespace platformtest
