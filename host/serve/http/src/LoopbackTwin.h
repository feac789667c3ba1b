// The loopback address of the other family at the port the server listens at (::1 beside
// 127.0.0.1, and the other way round), held bound and never listening, so that no other server
// takes it: a browser's localhost reaches either address. Owned by the server, made once
// it is bound.
#pragma once

namespace cs2host::serve::http {

class LoopbackTwin {
public:
    // Holds the twin of the address listening is bound to, where that is 127.0.0.1 or ::1.
    explicit LoopbackTwin(int listening);
    ~LoopbackTwin();
    LoopbackTwin(const LoopbackTwin&) = delete;
    LoopbackTwin& operator=(const LoopbackTwin&) = delete;

    // Whether localhost at the port reaches this server alone: it listens at 127.0.0.1 or ::1,
    // and the twin is held or the system has none.
    bool localhostIsOurs() const noexcept { return mOurs; }

private:
    int mSocket = -1;
    bool mOurs = false;
};

}  // namespace cs2host::serve::http
