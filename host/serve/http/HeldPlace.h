// One of a bounded number of places that the threads of a server share (large requests
// received at once, passwords being checked): taken at most once until it is given back, when
// the HeldPlace is destroyed at the latest. Lock-free; one HeldPlace for one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>

namespace cs2host::serve::http {

class HeldPlace {
public:
    explicit HeldPlace(std::atomic<std::size_t>& taken) : mTaken(taken) {}
    ~HeldPlace() { release(); }
    HeldPlace(const HeldPlace&) = delete;
    HeldPlace& operator=(const HeldPlace&) = delete;

    bool held() const noexcept { return mHeld; }
    // Whether one is held: taken before, or now, when fewer than most are taken.
    bool hold(std::size_t most) {
        if (mHeld) return true;
        mHeld = ++mTaken <= most;
        if (!mHeld) --mTaken;
        return mHeld;
    }
    void release() noexcept {
        if (mHeld) --mTaken;
        mHeld = false;
    }

private:
    std::atomic<std::size_t>& mTaken;
    bool mHeld = false;
};

}  // namespace cs2host::serve::http
