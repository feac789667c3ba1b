#include "persist/src/LockWatch.h"

#include <utility>

#include "persist/src/LockHolder.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/StoreMessages.h"
#include "persist/src/StoreNotice.h"

namespace kez::ctlrsvc::persistlib {

namespace {

using Clock = std::chrono::steady_clock;

// A look again this long after the last one begins a new wait.
constexpr auto kNewWaitAfter = std::chrono::milliseconds(100);
// How long a wait lasts before it names who holds the lock, and how often it looks for
// one after that while none is found.
constexpr auto kNameHolderAfter = std::chrono::seconds(1);
constexpr auto kLookAgainAfter = std::chrono::milliseconds(250);

constexpr const char* kWaitingFor = "; waiting for ";

}  // namespace

LockWatch::LockWatch(std::string shownAs) : mShownAs(std::move(shownAs)) {}

int LockWatch::busyHandler(void* watch, int attempts) { return static_cast<LockWatch*>(watch)->waitOnce(attempts); }

int LockWatch::waitOnce(int attempts) {
    looked();
    return sqlitesetup::waitForLock(&mLockWait, attempts);
}

void LockWatch::slept() { looked(); }

void LockWatch::looked() {
    const Clock::time_point now = Clock::now();
    if (now - mLast > kNewWaitAfter) {
        mNextLook = now + kNameHolderAfter;
        mTold = false;
    }
    mLast = now;
    if (mTold || now < mNextLook) return;
    mNextLook = now + kLookAgainAfter;
    const std::string found = findLockHolder(mConnection);
    if (found.empty()) return;
    mHolder = found;
    mTold = true;
    tellStoreNotice(storeNamed(mShownAs) + ' ' + kLockedByAnother + kWaitingFor + mHolder);
}

std::string LockWatch::holder() const {
    const std::string found = mConnection == nullptr ? std::string() : findLockHolder(mConnection);
    return found.empty() ? mHolder : found;
}

}  // namespace kez::ctlrsvc::persistlib
