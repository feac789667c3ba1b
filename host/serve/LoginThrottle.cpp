/*
 * Slows down password guessing by keeping, for each address, a count of tries and the time its
 * wait ends. A try is counted as failed before its password is checked; the caller then reports
 * how it went, which restarts the wait, forgets the address or takes the count back. The lock is
 * held within each of these steps, not during the password check between them.
 */
#include "host/serve/LoginThrottle.h"

#include <algorithm>
#include <cstdint>

namespace cs2host::serve {

namespace {

// After failures failed logins: none up to kFreeFailures, then kFirstWait doubled for each one more.
std::chrono::milliseconds waitAfter(int failures) {
    if (failures < LoginThrottle::kFreeFailures) return std::chrono::milliseconds(0);
    // The fifth failure gives 0 doublings and 1 s, the sixth 2 s, the fifteenth 1024 s, cut to 900
    // s. The limit of 20 keeps the shift in range however high the count climbs.
    const int doublings = std::min(failures - LoginThrottle::kFreeFailures, 20);
    const std::chrono::milliseconds wait = LoginThrottle::kFirstWait * (std::int64_t{1} << doublings);
    return std::min(wait, LoginThrottle::kLongestWait);
}

std::chrono::milliseconds left(Clock::time_point until, Clock::time_point now) {
    // Rounded up, so that 0.3 ms left gives 1 ms and not zero, which would read as no wait.
    return until <= now ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

}  // namespace

LoginThrottle::Failures& LoginThrottle::failuresOf(const std::string& address) {
    // An address already kept needs no room, so it pushes out no other.
    if (mAddresses.size() >= kMostAddresses && mAddresses.count(address) == 0)
        mAddresses.erase(std::min_element(mAddresses.begin(), mAddresses.end(), [](const auto& one, const auto& other) {
            return one.second.until < other.second.until;
        }));
    return mAddresses[address];
}

std::chrono::milliseconds LoginThrottle::admit(const std::string& address, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mAddresses.find(address);
    if (found != mAddresses.end() && found->second.until > now) return left(found->second.until, now);
    Failures& failures = found != mAddresses.end() ? found->second : failuresOf(address);
    failures.count += 1;
    failures.until = now + waitAfter(failures.count);
    return std::chrono::milliseconds(0);
}

std::chrono::milliseconds LoginThrottle::failed(const std::string& address, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    Failures& failures = failuresOf(address);
    // Given up to make room while its password was checked: the failure counts anew.
    if (failures.count == 0) failures.count = 1;
    // A later end that another try has set meanwhile is kept.
    failures.until = std::max(failures.until, now + waitAfter(failures.count));
    return left(failures.until, now);
}

void LoginThrottle::withdrawn(const std::string& address) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mAddresses.find(address);
    if (found == mAddresses.end()) return;
    if (found->second.count > 0) found->second.count -= 1;
    found->second.until = Clock::time_point{};
}

void LoginThrottle::succeeded(const std::string& address) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mAddresses.erase(address);
}

}  // namespace cs2host::serve
