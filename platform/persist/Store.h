// Controller-side face of the settings store: which backend new root handles use, and the
// registered clients. Without a choice, the first getRoot makes an empty memory store.
// Thread-safe; switching backends leaves handles already bound on the old one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "persist/StoreBackend.h"

namespace kez::ctlrsvc::persistlib {

class Store {
public:
    static void use(std::shared_ptr<StoreBackend> backend);
    // Switches to a new, empty memory store.
    static void useMemory();
    static std::shared_ptr<StoreBackend> current();

    static void registerClient(std::string name);
    static void unregisterClient();
    static std::vector<std::string> clients();
};

// Writes made through any handle of backend while it lives land together when commit is
// called, and not at all otherwise. A reading transaction writes nothing: its reads see
// one state of the store.
class StoreTransaction {
public:
    enum class Kind { Writing, Reading };
    explicit StoreTransaction(std::shared_ptr<StoreBackend> backend, Kind kind = Kind::Writing);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;
    void commit();

private:
    std::shared_ptr<StoreBackend> mBackend;
    bool mOpen;
};

}  // namespace kez::ctlrsvc::persistlib
