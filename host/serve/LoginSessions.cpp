/*
 * Maps the digest of each session's token to its CSRF token and last use. No timer ends idle
 * sessions: open sweeps out all of them, while use and alive drop only the one they look up.
 * Callers pass in the time.
 */
#include "host/serve/LoginSessions.h"

#include <algorithm>

#include "host/serve/Secrets.h"

namespace cs2host::serve {

LoginSessions::Opened LoginSessions::open(Clock::time_point now) {
    Opened opened{randomToken(), randomToken()};
    const std::lock_guard<std::mutex> lock(mMutex);
    // erase gives the entry after the one removed, which keeps the loop's iterator valid.
    for (auto entry = mEntries.begin(); entry != mEntries.end();)
        entry = now - entry->second.lastUse > mIdle ? mEntries.erase(entry) : std::next(entry);
    // Checked after the sweep, so a session still alive is ended only when kMostSessions of them
    // remain.
    if (mEntries.size() >= kMostSessions)
        mEntries.erase(std::min_element(mEntries.begin(), mEntries.end(), [](const auto& one, const auto& other) {
            return one.second.lastUse < other.second.lastUse;
        }));
    mEntries.emplace(digestOf(opened.token), Entry{opened.csrf, now});
    return opened;
}

LoginSessions::Entries::iterator LoginSessions::find(const std::string& token, Clock::time_point now) {
    const auto entry = mEntries.find(digestOf(token));
    // A session idle for exactly mIdle still lives; it ends only beyond that.
    if (entry == mEntries.end() || now - entry->second.lastUse <= mIdle) return entry;
    mEntries.erase(entry);
    return mEntries.end();
}

std::optional<std::string> LoginSessions::use(const std::string& token, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto entry = find(token, now);
    if (entry == mEntries.end()) return std::nullopt;
    entry->second.lastUse = now;
    return entry->second.csrf;
}

bool LoginSessions::alive(const std::string& token, Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mMutex);
    return find(token, now) != mEntries.end();
}

void LoginSessions::close(const std::string& token) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mEntries.erase(digestOf(token));
}

}  // namespace cs2host::serve
