/*
 * Holds the process's one current backend and the names of its clients under a single mutex, and
 * ties a backend's transaction to the life of an object. Callers of current() share ownership, so
 * a backend they hold outlives its replacement by use().
 */
#include "persist/PersistControl.h"

#include <mutex>

#include "persist/src/MemoryBackend.h"

namespace kez::ctlrsvc::persistlib {

namespace {

struct State {
    std::mutex mutex;
    std::shared_ptr<StoreBackend> backend;
    std::vector<std::string> clients;
};

State& state() {
    static State instance;
    return instance;
}

}  // namespace

void Store::use(std::shared_ptr<StoreBackend> backend) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.backend = std::move(backend);
}

void Store::useMemory() { use(std::make_shared<MemoryBackend>()); }

std::shared_ptr<StoreBackend> Store::current() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Done under the lock, so that two first callers get the same memory store.
    if (!s.backend) s.backend = std::make_shared<MemoryBackend>();
    return s.backend;
}

void Store::registerClient(std::string name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clients.push_back(std::move(name));
}

void Store::unregisterClient() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.clients.empty()) s.clients.pop_back();
}

std::vector<std::string> Store::clients() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.clients;
}

// If beginning throws, no destructor runs, and so nothing is rolled back.
StoreTransaction::StoreTransaction(std::shared_ptr<StoreBackend> backend, Kind kind)
    : mBackend(std::move(backend)), mOpen(true) {
    if (kind == Kind::Writing)
        mBackend->beginTransaction();
    else
        mBackend->beginReadTransaction();
}

StoreTransaction::~StoreTransaction() {
    if (mOpen) mBackend->rollbackTransaction();
}

void StoreTransaction::commit() {
    mBackend->commitTransaction();
    // Reached only when the commit did not throw; otherwise the destructor still rolls back.
    mOpen = false;
}

}  // namespace kez::ctlrsvc::persistlib
