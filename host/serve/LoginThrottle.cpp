/*
 * Keeps for each address a count of failed logins and the time until which it must wait. failed
 * raises both, succeeded forgets the address, and wait only reports what is left, so it is for the
 * caller to hold the login back.
 */
#include "host/serve/LoginThrottle.h"

#include <algorithm>
#include <cstdint>

namespace cs2host::serve {

namespace {

// After failures failed logins: none up to kFreeFailures, then kFirstWait doubled for each one more.
std::chrono::milliseconds waitAfter(int failures) {
    // The failure that reaches kFreeFailures already brings kFirstWait; three more make it eight
    // times as long, up to kLongestWait.
    if (failures < LoginThrottle::kFreeFailures) return std::chrono::milliseconds(0);
    // The cap bounds the factor at 2^20, so the shift stays defined however high the count goes.
    const int doublings = std::min(failures - LoginThrottle::kFreeFailures, 20);
    const std::chrono::milliseconds wait = LoginThrottle::kFirstWait * (std::int64_t{1} << doublings);
    return std::min(wait, LoginThrottle::kLongestWait);
}

}  // namespace

std::chrono::milliseconds LoginThrottle::wait(const std::string& address, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mAddresses.find(address);
    if (found == mAddresses.end() || found->second.until <= now) return std::chrono::milliseconds(0);
    // Rounded up, so that a remainder under a millisecond does not read as no wait.
    return std::chrono::ceil<std::chrono::milliseconds>(found->second.until - now);
}

void LoginThrottle::failed(const std::string& address, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    // Only an address not yet known needs room; the entry whose wait ends first gives way.
    if (mAddresses.size() >= kMostAddresses && mAddresses.count(address) == 0)
        mAddresses.erase(std::min_element(mAddresses.begin(), mAddresses.end(), [](const auto& one, const auto& other) {
            return one.second.until < other.second.until;
        }));
    Failures& failures = mAddresses[address];
    failures.count += 1;
    failures.until = now + waitAfter(failures.count);
}

void LoginThrottle::succeeded(const std::string& address) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mAddresses.erase(address);
}

}  // namespace cs2host::serve
