// The server's stop, as a descriptor: raised once, it stays readable, so that each wait of a
// connection, which watches it beside its socket, ends at once whatever the client does.
// Owned by the web server; raise and every query from any thread.
#pragma once

#include <atomic>

namespace cs2host::serve {

class StopSignal {
public:
    // HostError (Failure) when the system gives no event descriptor.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise() noexcept;
    bool raised() const noexcept { return mRaised.load(); }
    // Readable once raised.
    int descriptor() const noexcept { return mDescriptor; }

private:
    const int mDescriptor;
    std::atomic<bool> mRaised{false};
};

}  // namespace cs2host::serve
