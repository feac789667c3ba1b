/*
 * Reads and writes one client socket, plain or over TLS, in non-blocking mode, so that a caller
 * can leave the connection waiting and resume it later. The handshake and the reads return Waits
 * when the socket is not ready, while sending waits on the calling thread, bounded by a timeout
 * and the stop signal. mWaitFor carries the poll event needed next from a failed attempt to the
 * wait, and mTlsOpen tells whether a TLS closing message may still be sent.
 */
#include "host/serve/Connection.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace cs2host::serve {

namespace {

constexpr std::size_t kReadSize = 16 * 1024;
constexpr std::size_t kDrainSize = 4 * 1024;
constexpr int kDropsAtOnce = 16;
constexpr int kLargestWrite = 1 << 20;

}  // namespace

Connection::Connection(int socket, SSL_CTX* tls, const StopSignal& stop)
    : mSocket(socket), mStop(stop), mOverTls(tls != nullptr), mTls(tls ? SSL_new(tls) : nullptr, &SSL_free) {
    ::fcntl(mSocket, F_SETFL, ::fcntl(mSocket, F_GETFL) | O_NONBLOCK);
    if (mTls) SSL_set_fd(mTls.get(), mSocket);
}

Connection::~Connection() {
    if (mTlsOpen) SSL_shutdown(mTls.get());
    ::shutdown(mSocket, SHUT_RDWR);
    ::close(mSocket);
}

// Over TLS a read may need the socket writable and a write may need it readable, so OpenSSL's
// answer replaces the event the caller set. Any other TLS result clears mTlsOpen, as SSL_shutdown
// must not follow a fatal error.
bool Connection::mayRetry(long result) {
    if (mTls) {
        switch (SSL_get_error(mTls.get(), static_cast<int>(result))) {
            case SSL_ERROR_WANT_READ:
                mWaitFor = POLLIN;
                return true;
            case SSL_ERROR_WANT_WRITE:
                mWaitFor = POLLOUT;
                return true;
            default:
                mTlsOpen = false;
                return false;
        }
    }
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

bool Connection::await(Clock::time_point until) {
    pollfd watched[] = {{mSocket, mWaitFor, 0}, {mStop.descriptor(), POLLIN, 0}};
    for (;;) {
        // Rounded up, so that 0.3 ms left waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno != EINTR) return false;
        if (watched[1].revents != 0) return false;
        // Ready, or failed: the next call says which.
        if (watched[0].revents != 0) return true;
    }
}

Connection::Progress Connection::handshake() {
    if (!mOverTls) return Progress::Done;
    // SSL_new failed: without this, the null mTls would make later calls talk plain text.
    if (!mTls) return Progress::Failed;
    ERR_clear_error();
    const int result = SSL_accept(mTls.get());
    if (result == 1) {
        mTlsOpen = true;
        return Progress::Done;
    }
    return mayRetry(result) ? Progress::Waits : Progress::Failed;
}

Connection::Progress Connection::receive(std::string& received) {
    const std::size_t had = received.size();
    received.resize(had + kReadSize);
    mWaitFor = POLLIN;
    // SSL_get_error also looks at the thread's error queue, where an earlier failure would distort
    // this result.
    ERR_clear_error();
    const long got = mTls ? SSL_read(mTls.get(), received.data() + had, static_cast<int>(kReadSize))
                          : ::recv(mSocket, received.data() + had, kReadSize, 0);
    // With 100 bytes held and 40 read, the size goes to 16484, then 140; on failure it returns to
    // 100.
    received.resize(had + static_cast<std::size_t>(std::max(got, 0L)));
    if (got > 0) return Progress::Done;
    return mayRetry(got) ? Progress::Waits : Progress::Failed;
}

bool Connection::send(std::string_view data) {
    while (!data.empty()) {
        // The same piece again after a wait, as OpenSSL asks.
        const int piece = static_cast<int>(std::min<std::size_t>(data.size(), kLargestWrite));
        mWaitFor = POLLOUT;
        ERR_clear_error();
        const long sent = mTls ? SSL_write(mTls.get(), data.data(), piece)
                               : ::send(mSocket, data.data(), static_cast<std::size_t>(piece), MSG_NOSIGNAL);
        // The timeout starts anew at each stall, so it does not bound the whole send.
        if (sent > 0)
            data.remove_prefix(static_cast<std::size_t>(sent));
        else if (!mayRetry(sent) || !await(Clock::now() + kWriteTimeout))
            return false;
    }
    return true;
}

bool Connection::writable() {
    mWaitFor = POLLOUT;
    if (!await(Clock::now() + kWriteTimeout)) return false;
    pollfd probe{mSocket, POLLRDHUP, 0};
    // Zero means that the peer has not closed its sending side and no error or hang-up is pending.
    return ::poll(&probe, 1, 0) == 0;
}

void Connection::endSending() {
    if (mTlsOpen) SSL_shutdown(mTls.get());
    // Keeps the destructor from shutting TLS down a second time.
    mTlsOpen = false;
    ::shutdown(mSocket, SHUT_WR);
}

Connection::Progress Connection::dropReceived() {
    char scrap[kDrainSize];
    mWaitFor = POLLIN;
    // A few reads at a time, so that a client that sends fast takes its turn like any other.
    for (int read = 0; read < kDropsAtOnce; ++read) {
        // Read beneath TLS, since the bytes are discarded undecrypted.
        const long got = ::recv(mSocket, scrap, sizeof scrap, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Progress::Done;
        if (got < 0) return Progress::Waits;
    }
    return Progress::Waits;
}

}  // namespace cs2host::serve
