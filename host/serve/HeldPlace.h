// One of a bounded number of places that the threads of a server share (large requests
// received at once, passwords being checked): taken at most once, and given back when the
// HeldPlace is destroyed. Lock-free; one HeldPlace for one thread.
#pragma once

#include <atomic>
#include <cstddef>

namespace cs2host::serve {

class HeldPlace {
public:
    explicit HeldPlace(std::atomic<std::size_t>& taken) : mTaken(taken) {}
    ~HeldPlace() {
        if (mHeld) --mTaken;
    }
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

private:
    std::atomic<std::size_t>& mTaken;
    bool mHeld = false;
};

}  // namespace cs2host::serve
