// Failed logins counted per client address: the first kFreeFailures cost nothing, then each
// further one makes the address wait, 1 s after the fifth and twice as long after each more, up
// to kLongestWait. A try counts when it is let through, so that tries sent at once pass no more
// than the free ones; one refused or withdrawn is not counted; a login forgets the address. At most
// kMostAddresses are kept (the one whose wait ended longest ago goes first). Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "host/serve/Clock.h"

namespace cs2host::serve {

class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::milliseconds kFirstWait{1000};
    static constexpr std::chrono::milliseconds kLongestWait{15 * 60 * 1000};
    static constexpr std::size_t kMostAddresses = 4096;

    // Lets a try of address through, counted as failed until succeeded says otherwise, and
    // gives zero; or, counting nothing, how long address must still wait.
    std::chrono::milliseconds admit(const std::string& address, Clock::time_point now);
    // The try let through failed at now: the wait it earns runs from now. How long address
    // must wait now.
    std::chrono::milliseconds failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);
    // The try let through was not made (its password was not checked): it counts no more, and
    // address may try again at once, as it might when it was let through.
    void withdrawn(const std::string& address);

private:
    struct Failures {
        int count = 0;
        Clock::time_point until;  // no try before
    };
    // The failures of address, made where there are none. Call under mMutex.
    Failures& failuresOf(const std::string& address);

    std::mutex mMutex;
    std::map<std::string, Failures> mAddresses;
};

}  // namespace cs2host::serve
