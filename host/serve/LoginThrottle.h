// Failed logins counted per client address: the first kFreeFailures cost nothing, then each
// further one makes that address wait before its next try, one second after the fifth and
// twice as long after each one more, up to kLongestWait. A try while the address must wait
// is refused unchecked and not counted; a login that succeeds forgets the address. At most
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

    // How long address must still wait before it may try; zero when it may try now.
    std::chrono::milliseconds wait(const std::string& address, Clock::time_point now);
    void failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);

private:
    struct Failures {
        int count = 0;
        Clock::time_point until;  // no try before
    };

    std::mutex mMutex;
    std::map<std::string, Failures> mAddresses;
};

}  // namespace cs2host::serve
