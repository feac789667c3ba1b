/*
 * Holds idle connections on one epoll thread until their socket has an event, their time is up or
 * the room closes. park registers a socket with its Resume; watch hands it to mReady on an event,
 * or destroys it unrun once its time has passed. mMutex guards the waiting connections, the places
 * per peer and the next deadline, while Resumes are handed on or destroyed outside it.
 */
#include "host/serve/WaitingRoom.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/ExitCode.h"

namespace cs2host::serve {

namespace {

constexpr int kEventsAtOnce = 64;

int madeOrRefused(int descriptor) {
    if (descriptor < 0)
        throw HostError(Failure, std::string("cannot make the server's waiting connections: ") + std::strerror(errno));
    return descriptor;
}

}  // namespace

WaitingRoom::WaitingRoom(std::size_t most, std::function<void(Resume)> ready)
    : mMost(most),
      mReady(std::move(ready)),
      mPoll(madeOrRefused(::epoll_create1(EPOLL_CLOEXEC))),
      mWake(madeOrRefused(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))) {
    epoll_event woken{};
    woken.events = EPOLLIN;
    woken.data.fd = mWake;
    ::epoll_ctl(mPoll, EPOLL_CTL_ADD, mWake, &woken);
    mThread = std::thread([this] { watch(); });
}

WaitingRoom::~WaitingRoom() {
    close();
    ::close(mWake);
    ::close(mPoll);
}

void WaitingRoom::wake() const {
    const std::uint64_t one = 1;
    // A full counter is woken already.
    [[maybe_unused]] const ssize_t written = ::write(mWake, &one, sizeof one);
}

// Call under mMutex. Gives null when the socket waits no longer, as when park gave it up between
// epoll_wait's return and watch taking the lock.
WaitingRoom::Resume WaitingRoom::takeOut(int socket) {
    const auto found = mWaiting.find(socket);
    if (found == mWaiting.end()) return nullptr;
    Resume resume = std::move(found->second.resume);
    const auto places = mPlacesOf.find(found->second.peer);
    if (--places->second == 0) mPlacesOf.erase(places);
    mWaiting.erase(found);
    ::epoll_ctl(mPoll, EPOLL_CTL_DEL, socket, nullptr);
    return resume;
}

// Call under mMutex with at least one connection waiting, since most is dereferenced. The peer
// with the most places pays: with A holding five and B one, A's longest-waiting connection goes.
int WaitingRoom::toGiveUp() const {
    const auto most = std::max_element(mPlacesOf.begin(), mPlacesOf.end(),
                                       [](const auto& one, const auto& other) { return one.second < other.second; });
    int longest = -1;
    Clock::time_point since = Clock::time_point::max();
    for (const auto& [socket, waiting] : mWaiting) {
        if (waiting.peer != most->first || waiting.since >= since) continue;
        longest = socket;
        since = waiting.since;
    }
    return longest;
}

void WaitingRoom::park(int socket, const std::string& peer, short events, Clock::time_point until, Resume resume) {
    Resume givenUp;  // destroyed, and its connection closed, outside the lock
    std::unique_lock<std::mutex> lock(mMutex);
    if (mClosed) {
        lock.unlock();
        return;
    }
    if (!mWaiting.empty() && mWaiting.size() >= mMost) givenUp = takeOut(toGiveUp());
    epoll_event ready{};
    ready.events = ((events & POLLOUT) != 0 ? EPOLLOUT : EPOLLIN) | EPOLLRDHUP;
    ready.data.fd = socket;
    // Input that came before this call is still reported, since epoll is level-triggered here. The
    // lock keeps watch from looking the socket up before it is in mWaiting.
    if (::epoll_ctl(mPoll, EPOLL_CTL_ADD, socket, &ready) != 0) return;
    mWaiting.emplace(socket, Waiting{Clock::now(), until, peer, std::move(resume)});
    ++mPlacesOf[peer];
    // watch sleeps until the deadline it last saw: with 30 s left there and 10 s here, this
    // connection would expire 20 s late unless woken.
    if (until < mNextLook) {
        mNextLook = until;
        wake();
    }
}

void WaitingRoom::watch() {
    epoll_event events[kEventsAtOnce];
    std::vector<Resume> due;
    std::vector<Resume> expired;
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mClosed) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning at 0. The clamp turns a
        // past deadline into 0, as -1 would wait without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(mNextLook - Clock::now()).count();
        lock.unlock();
        const int count =
            ::epoll_wait(mPoll, events, kEventsAtOnce, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        lock.lock();
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == mWake) {
                std::uint64_t counted = 0;
                // Resets the counter; otherwise epoll_wait would keep returning at once.
                [[maybe_unused]] const ssize_t read = ::read(mWake, &counted, sizeof counted);
                continue;
            }
            if (Resume resume = takeOut(events[i].data.fd)) due.push_back(std::move(resume));
        }
        // The times that are up, and the next one.
        const Clock::time_point now = Clock::now();
        mNextLook = Clock::time_point::max();
        // Sockets with an event are out already, so one that is ready right at its deadline is
        // still resumed. The iterator moves on before takeOut erases its entry.
        for (auto it = mWaiting.begin(); it != mWaiting.end();) {
            if (it->second.until > now) {
                mNextLook = std::min(mNextLook, it->second.until);
                ++it;
                continue;
            }
            // Its time up: destroyed without running.
            expired.push_back(takeOut((it++)->first));
        }
        // park takes mMutex too, so a callback that parks a connection again would deadlock under
        // it.
        lock.unlock();
        expired.clear();
        for (Resume& resume : due) mReady(std::move(resume));
        due.clear();
        lock.lock();
    }
}

void WaitingRoom::close() {
    std::unordered_map<int, Waiting> left;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) return;
        mClosed = true;
        left.swap(mWaiting);
        mPlacesOf.clear();
        wake();
    }
    for (const auto& waiting : left) ::epoll_ctl(mPoll, EPOLL_CTL_DEL, waiting.first, nullptr);
    // Joined without mMutex, which watch needs to see mClosed. Must not be reached from mReady,
    // which runs on this very thread.
    mThread.join();
}

}  // namespace cs2host::serve
