// The server's threads, one a connection being served, started as connections come, up to a
// most; the one that became free last takes the next, so that a light load keeps to few
// threads and their stacks. A connection that waits for its client waits in the waiting room,
// on no thread of these. enqueue and park from any thread; shutdown once, which first gives up
// the connections waiting.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/serve/Clock.h"
#include "host/serve/WaitingRoom.h"

namespace cs2host::serve {

class ConnectionThreads : public httplib::TaskQueue {
public:
    // A connection that finds most threads busy waits for one of them; at most mostWaiting
    // connections wait for their clients (WaitingRoom).
    ConnectionThreads(std::size_t most, std::size_t mostWaiting);
    ~ConnectionThreads() override;

    void enqueue(std::function<void()> work) override;
    // Runs work on one of the threads once socket (of a client of the group of addresses peer)
    // is ready for events (POLLIN or POLLOUT); destroys it unrun when until passes first.
    void park(int socket, const std::string& peer, short events, Clock::time_point until, std::function<void()> work) {
        mRoom.park(socket, peer, events, until, std::move(work));
    }
    // Runs what is queued, then joins every thread.
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        std::condition_variable woken;
        std::function<void()> work;
    };
    void serve(Worker& worker);

    const std::size_t mMost;
    std::mutex mMutex;
    std::list<Worker> mWorkers;  // a list: each worker stays where it is
    std::vector<Worker*> mIdle;  // the one idle last at the back
    std::deque<std::function<void()>> mQueued;
    bool mShutDown = false;
    WaitingRoom mRoom;  // last: its thread, which enqueues, ends first
};

}  // namespace cs2host::serve
