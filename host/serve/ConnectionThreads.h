// The server's threads, one a connection, started as connections come, up to a most; the one
// that became free last takes the next, so that a light load keeps to few threads and their
// stacks. enqueue from the accepting thread; shutdown once, after the last enqueue.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace cs2host::serve {

class ConnectionThreads : public httplib::TaskQueue {
public:
    // A connection that finds most threads busy waits for one of them.
    explicit ConnectionThreads(std::size_t most) : mMost(most) {}
    ~ConnectionThreads() override;

    void enqueue(std::function<void()> work) override;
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
};

}  // namespace cs2host::serve
