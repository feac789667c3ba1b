/*
 * Gives each piece of work to the worker that went idle last, else to a new thread while fewer
 * than mMost run, else to mQueued, which workers empty before they go idle. The waiting room hands
 * its ready connections back through the same enqueue. mMutex guards the lists, the queue, the
 * flag and each worker's work; the work itself runs with it released.
 */
#include "host/serve/ConnectionThreads.h"

#include <system_error>
#include <utility>

namespace cs2host::serve {

ConnectionThreads::ConnectionThreads(std::size_t most, std::size_t mostWaiting)
    : mMost(most), mRoom(mostWaiting, [this](WaitingRoom::Resume ready) { enqueue(std::move(ready)); }) {}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> work) {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (!mIdle.empty()) {
        Worker* worker = mIdle.back();
        mIdle.pop_back();
        worker->work = std::move(work);
        worker->woken.notify_one();
        return;
    }
    if (mWorkers.size() < mMost) {
        Worker& worker = mWorkers.emplace_back();
        try {
            worker.thread = std::thread([this, &worker] { serve(worker); });
            // The new thread blocks on mMutex, held here, so it finds its work already set. Moved
            // only after the thread has started: when the start throws, work is still whole for
            // the queue.
            worker.work = std::move(work);
            return;
        } catch (const std::system_error&) {
            // No thread to be had now: the connection waits for one of those there are.
            mWorkers.pop_back();
        }
    }
    mQueued.push_back(std::move(work));
}

void ConnectionThreads::serve(Worker& worker) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (worker.work) {
            // Emptied before it runs, so that the next round does not run it again.
            const std::function<void()> work = std::exchange(worker.work, nullptr);
            lock.unlock();
            work();
            lock.lock();
        } else if (!mQueued.empty()) {
            worker.work = std::move(mQueued.front());
            mQueued.pop_front();
        } else if (mShutDown) {
            return;
        } else {
            mIdle.push_back(&worker);
            worker.woken.wait(lock, [&] { return worker.work || mShutDown; });
            if (!worker.work) return;
        }
    }
}

void ConnectionThreads::shutdown() {
    // Closed before mMutex is taken, since the room's callback needs that mutex in enqueue.
    mRoom.close();
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mShutDown) return;
        mShutDown = true;
        for (Worker* idle : mIdle) idle->woken.notify_one();
    }
    // Joined without mMutex, which each worker needs to finish.
    for (Worker& worker : mWorkers)
        if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace cs2host::serve
