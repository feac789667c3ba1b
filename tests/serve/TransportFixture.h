// The transport (host/serve/http) in process through its face alone: a server on a free loopback
// port, its limits small so each test shows its edge at once, a few routes (a greeting, a body's
// size, a large answer, an event stream that notes how it ended, the client's address), and a
// raw client that sends what a test gives it. One a test; the server runs on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "host/serve/http/Server.h"

namespace cs2test {

namespace http = cs2host::serve::http;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The size of the answer to /large: more than a socket buffers on either side, so that writing
// it waits for the client.
inline constexpr std::size_t kLargeAnswer = 16 * 1024 * 1024;

// A socket to the server that sends and reads what a test says, as no library would.
class RawClient {
public:
    // From source, a loopback address (127.0.0.1 by default), to port.
    explicit RawClient(int port, const std::string& source = "127.0.0.1");
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Whether all of bytes went out (false once the server has closed).
    bool send(const std::string& bytes);
    // What comes until the server closes, or nothing comes for quiet; whether it closed.
    bool readUntilClosed(std::chrono::milliseconds quiet);
    // Up to most bytes, waiting for them at most wait.
    std::string readSome(std::size_t most, std::chrono::milliseconds wait);
    // Whether the server has closed the connection by now (at once, without waiting).
    bool closedByServer();

    int socket() const noexcept { return mSocket; }
    std::string received;

private:
    int mSocket = -1;
};

// The first status in bytes ("HTTP/1.1 431 ..." -> 431); 0 for none.
int statusOf(const std::string& bytes);
// The body of the first answer in bytes (after its head).
std::string bodyOf(const std::string& bytes);

class TransportTest : public ::testing::Test {
protected:
    // Limits of the tests: small sizes, short times, a few threads.
    static http::Limits testLimits();

    // Starts the server with limits, over TLS where files are given.
    void serve(const http::Limits& limits = testLimits(), const http::TlsFiles& tls = {});
    void TearDown() override;

    int port() const noexcept { return mPort; }
    // How the last event stream ended: true where its producer learned the client had gone.
    std::future<bool> streamEnded() { return mStreamEnd.get_future(); }

private:
    http::Site mSite;
    std::unique_ptr<http::Server> mServer;
    std::thread mRunning;
    int mPort = 0;
    std::promise<bool> mStreamEnd;
};

}  // namespace cs2test
