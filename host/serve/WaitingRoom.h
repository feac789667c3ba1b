// Connections that wait for their client, kept by one thread of their own instead of a thread
// each: a client that connects and sends nothing, or sends slowly, holds none of the server's
// threads. Each waits until its socket is ready or its time is up; then what resumes it is run
// through ready, or destroyed (its time up, the room full, the room closed), which closes what
// it holds. A full room gives up one of the group of addresses that holds the most places, so
// that a flood from one gives up its own. park from any thread; close once, before it goes.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "host/serve/Clock.h"

namespace cs2host::serve {

class WaitingRoom {
public:
    using Resume = std::function<void()>;
    // HostError (Failure) when the system gives no descriptor to wait with. most: connections
    // kept at once; one more gives up the one that has waited longest of the group of
    // addresses (PeerGroup) that has most of them.
    WaitingRoom(std::size_t most, std::function<void(Resume)> ready);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // Keeps resume until socket is ready for events (POLLIN or POLLOUT) or until has passed;
    // once the room is closed, destroys it at once.
    void park(int socket, const std::string& peer, short events, Clock::time_point until, Resume resume);
    // Destroys everything kept, and ends the room's thread.
    void close();

private:
    struct Waiting {
        Clock::time_point since;
        Clock::time_point until;
        std::string peer;
        Resume resume;
    };
    void watch();
    // Takes the one of socket out of the room. Call under mMutex.
    Resume takeOut(int socket);
    // Wakes the room's thread to look at the times again.
    void wake() const;
    // The socket to give up for one more: the one waiting longest of the group with the most.
    // Call under mMutex, with the room not empty.
    int toGiveUp() const;

    const std::size_t mMost;
    const std::function<void(Resume)> mReady;
    const int mPoll;
    const int mWake;
    std::mutex mMutex;
    std::unordered_map<int, Waiting> mWaiting;
    std::unordered_map<std::string, std::size_t> mPlacesOf;  // of each group of addresses
    Clock::time_point mNextLook = Clock::time_point::max();
    bool mClosed = false;
    std::thread mThread;
};

}  // namespace cs2host::serve
