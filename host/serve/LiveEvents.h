// The page's data as it changes, for the open pages' streams of server-sent events: each
// publication replaces the one before, and a waiting stream wakes with the newest (a slow page
// skips states). Each stream holds a thread of the server's streams: at most kMostStreams at
// once, and at most kMostStreamsPerSession of a session, whose newest displace its oldest.
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cs2host::serve {

class LiveEvents {
public:
    static constexpr std::size_t kMostStreams = 8;
    static constexpr std::size_t kMostStreamsPerSession = 4;
    // How long a new stream waits for the stream it displaced to leave, when the server has
    // no place for it before.
    static constexpr std::chrono::milliseconds kTakeOver{1000};

    // A stream's place; kNone for none.
    using Ticket = std::uint64_t;
    static constexpr Ticket kNone = 0;

    // Counts a stream of session in. Where session has kMostStreamsPerSession, its oldest is
    // displaced first (it counts until it leaves). kNone, counting nothing, when kMostStreams
    // remain open.
    Ticket join(const std::string& session);
    // Counts the stream out; a ticket already out is left as it is.
    void leave(Ticket ticket);
    // Whether a newer stream of its session took the stream's place: it is to end.
    bool displaced(Ticket ticket);
    // Ends every stream open now, with why: what it follows can no longer be served.
    void refuseAll(const std::string& why);
    // Why refuseAll ended the stream; null where it did not.
    std::shared_ptr<const std::string> refusal(Ticket ticket);

    // The newest publication when it is newer than seen (which it then becomes), else null
    // once timeout has passed, the events are closed or the stream was displaced or refused.
    std::shared_ptr<const std::string> next(Ticket ticket, std::uint64_t& seen, std::chrono::milliseconds timeout);
    // The number of the newest publication, which a stream that starts from the data of now
    // takes for the one it has seen.
    std::uint64_t newest();

    void publish(std::shared_ptr<const std::string> data);
    // Wakes every stream for good: the server stops.
    void close();
    bool closed();

private:
    struct Stream {
        std::string session;
        bool displaced = false;
        std::shared_ptr<const std::string> refusal;
    };
    // Displaces the oldest stream of session where it has kMostStreamsPerSession; whether it
    // did. Call under mMutex.
    bool displaceOldestOf(const std::string& session);
    bool displacedLocked(Ticket ticket) const;
    // Whether the stream is gone, displaced or refused. Call under mMutex.
    bool endedLocked(Ticket ticket) const;

    std::mutex mMutex;
    std::condition_variable mChanged;   // a publication, a stream displaced or gone, the end
    std::map<Ticket, Stream> mStreams;  // in the order they joined
    Ticket mLastTicket = kNone;
    std::uint64_t mNumber = 0;
    std::shared_ptr<const std::string> mNewest;
    bool mClosed = false;
};

}  // namespace cs2host::serve
