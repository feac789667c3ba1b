// The sessions of those logged in to the settings page: each a random token that the session
// cookie carries and a token against cross-site requests (CSRF) that state-changing requests
// must send back, ended by logout or after an idle time without a request. Sessions are kept
// by the digest of their token. At most kMostSessions at once; a new one ends the one idle
// longest. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/serve/Clock.h"

namespace cs2host::serve {

class LoginSessions {
public:
    static constexpr std::size_t kMostSessions = 64;

    struct Opened {
        std::string token;  // for the cookie
        std::string csrf;
    };

    explicit LoginSessions(std::chrono::seconds idle) : mIdle(idle) {}

    Opened open(Clock::time_point now);
    // The CSRF token of token's session, which the request keeps alive; nothing where there is
    // no such session or it has been idle too long (it ends then).
    std::optional<std::string> use(const std::string& token, Clock::time_point now);
    // Whether token's session is alive, without counting as a use (a stream of live changes
    // does not keep a session open).
    bool alive(const std::string& token, Clock::time_point now);
    void close(const std::string& token);

    std::chrono::seconds idle() const noexcept { return mIdle; }

private:
    struct Entry {
        std::string csrf;
        Clock::time_point lastUse;
    };
    using Entries = std::map<std::string, Entry>;
    // The live entry of token, or end(); ends an entry idle too long. Call under mMutex.
    Entries::iterator find(const std::string& token, Clock::time_point now);

    const std::chrono::seconds mIdle;
    std::mutex mMutex;
    Entries mEntries;
};

}  // namespace cs2host::serve
