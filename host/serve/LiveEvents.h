// The page's data as it changes, handed to the open pages' streams of server-sent events:
// each publication replaces the one before, and a stream waiting for one wakes with the
// newest, so that a slow page skips states instead of piling them up. At most kMostStreams
// streams at once, since each holds one of the server's threads. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace cs2host::serve {

class LiveEvents {
public:
    static constexpr std::size_t kMostStreams = 8;

    // Counts a stream in; false, counting nothing, when kMostStreams are open.
    bool join();
    void leave();

    // The newest publication when it is newer than seen (which it then becomes), else null
    // once timeout has passed or the events are closed.
    std::shared_ptr<const std::string> next(std::uint64_t& seen, std::chrono::milliseconds timeout);
    // The number of the newest publication, which a stream that starts from the data of now
    // takes for the one it has seen.
    std::uint64_t newest();

    void publish(std::shared_ptr<const std::string> data);
    // Wakes every stream for good: the server stops.
    void close();
    bool closed();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::size_t mStreams = 0;
    std::uint64_t mNumber = 0;
    std::shared_ptr<const std::string> mNewest;
    bool mClosed = false;
};

}  // namespace cs2host::serve
