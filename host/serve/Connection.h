// One connection the server accepted, in plain HTTP or over TLS: its handshake and reads, each
// taking what is there without waiting (the caller waits for the socket elsewhere), writes that
// wait no longer than the write timeout, and no wait longer than the server runs (StopSignal).
// Owns the socket and closes it. Used by one thread at a time.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "host/serve/Clock.h"
#include "host/serve/StopSignal.h"

namespace cs2host::serve {

class Connection {
public:
    static constexpr std::chrono::seconds kWriteTimeout{5};

    // tls: null for plain HTTP.
    Connection(int socket, SSL_CTX* tls, const StopSignal& stop);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Progress {
        Done,
        Waits,  // for the socket to be ready for waitingFor()
        Failed,
    };
    // Takes the TLS handshake as far as what the client sent allows (Done at once in plain HTTP).
    Progress handshake();
    // Appends what the client has sent to received; Failed once the client has closed.
    Progress receive(std::string& received);
    // What the socket must be ready for after a step that Waits: POLLIN or POLLOUT.
    short waitingFor() const noexcept { return mWaitFor; }
    // Whether the socket becomes ready for that within wait (and the server still runs).
    bool readyWithin(std::chrono::milliseconds wait) { return await(Clock::now() + wait); }
    // Sends all of data; false when the client takes none of it for the write timeout, or the
    // server stops while it waits.
    bool send(std::string_view data);
    // Whether the client is still there and takes data within the write timeout.
    bool writable();
    // Ends what this side sends: the client reads the answers to their end.
    void endSending();
    // Reads and drops what the client has sent, some at a time: Done once it has closed (or the
    // connection failed), else Waits for more.
    Progress dropReceived();

    int socket() const noexcept { return mSocket; }

private:
    // Whether a read or write that gave result (its count, or what the call returned) may be
    // tried again once the socket is ready for mWaitFor, which it then sets.
    bool mayRetry(long result);
    // Until the socket is ready for mWaitFor; false at until or when the server stops.
    bool await(Clock::time_point until);

    const int mSocket;
    const StopSignal& mStop;
    const bool mOverTls;
    std::unique_ptr<SSL, decltype(&SSL_free)> mTls;
    bool mTlsOpen = false;  // handshake done, no failure since: a close is to be said
    short mWaitFor = 0;
};

}  // namespace cs2host::serve
