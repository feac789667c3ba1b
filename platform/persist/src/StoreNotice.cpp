/*
 * Keeps the chosen sink in one process-wide atomic pointer.
 */
#include "persist/src/StoreNotice.h"

#include <atomic>

#include "persist/PersistControl.h"

namespace kez::ctlrsvc::persistlib {

namespace {

std::atomic<StoreNotice> gNotice{nullptr};

}  // namespace

void setStoreNotice(StoreNotice notice) { gNotice.store(notice); }

void tellStoreNotice(const std::string& line) {
    // Loaded once, so the pointer tested is the one called even if setStoreNotice changes it
    // meanwhile.
    if (const StoreNotice notice = gNotice.load()) notice(line);
}

}  // namespace kez::ctlrsvc::persistlib
