/*
 * Accepts connections on an Asio io_context and runs them on a fixed set of threads until told to
 * stop. listen binds the acceptors and must come before run, which starts an accept chain on each
 * one it finds; take wraps an accepted socket in a Connection and starts it. The thread that
 * called run only waits for stopAsked, then ends things in order: the connections, the streams,
 * the io threads.
 */
#include "host/serve/http/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/serve/http/src/Connection.h"
#include "host/serve/http/src/LoopbackTwin.h"
#include "host/serve/http/src/Shared.h"
#include "host/serve/http/src/TlsSetup.h"

namespace cs2host::serve::http {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// After a connection could not be taken (no file left to take it with), the next try waits
// this long, so that the failures do not take a thread whole.
constexpr std::chrono::milliseconds kAcceptAgain{50};

}  // namespace

struct Server::Inside {
    explicit Inside(const Limits& limits, const TlsFiles& files) : shared(limits), tls(tlsContextOf(files)) {}

    void accept(tcp::acceptor& acceptor);
    void take(tcp::socket socket);
    void stopServing();

    Shared shared;  // before the context, whose handlers hold connections that refer to it
    std::unique_ptr<net::ssl::context> tls;
    net::io_context io;
    // Held by pointer: the accept handlers keep a reference to their acceptor, which must not move
    // when the vector grows.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::unique_ptr<LoopbackTwin>> twins;
    // Guards stopAsked alone; the handlers read shared.stopping without it.
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopAsked = false;
};

void Server::Inside::accept(tcp::acceptor& acceptor) {
    // Each new socket gets a strand of its own, on which the handlers of its reads and writes run
    // one at a time.
    acceptor.async_accept(net::make_strand(io), [this, &acceptor](boost::system::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || shared.stopping) return;
        if (!error) {
            take(std::move(socket));
            return accept(acceptor);
        }
        // The handler holds the timer, which would otherwise be destroyed on return and cancel the
        // wait.
        auto timer = std::make_shared<net::steady_timer>(io, kAcceptAgain);
        timer->async_wait([this, &acceptor, timer](boost::system::error_code) {
            if (!shared.stopping) accept(acceptor);
        });
    });
}

void Server::Inside::take(tcp::socket socket) {
    boost::system::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;
    socket.set_option(tcp::no_delay(true), error);
    std::shared_ptr<Connection> connection =
        tls ? std::make_shared<Connection>(Wire(Wire::Secure(std::move(socket), *tls)), shared,
                                           peer.address().to_string())
            : std::make_shared<Connection>(Wire(Wire::Plain(std::move(socket))), shared, peer.address().to_string());
    connection->joined(shared.peers.join(groupOf(peer.address()), connection));
    connection->start();
}

// The flag is set first, so that handlers woken by the closing see it and start nothing more. The
// io threads still run until this returns.
void Server::Inside::stopServing() {
    shared.stopping = true;
    net::post(io, [this] {
        for (auto& acceptor : acceptors) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
    });
    shared.peers.giveUpAll();
    // Each stream's producer learns that its stream is over at its next look.
    shared.streams->join();
}

Server::Server(const Limits& limits, const TlsFiles& tls) : mInside(std::make_unique<Inside>(limits, tls)) {}

Server::~Server() = default;

int Server::listen(const std::string& host, int port) {
    boost::system::error_code error;
    tcp::resolver resolver(mInside->io);
    // A name that cannot be resolved gives an empty list: the loop is passed over and SetupError
    // follows.
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, error);
    for (const auto& entry : found) {
        auto acceptor = std::make_unique<tcp::acceptor>(mInside->io);
        acceptor->open(entry.endpoint().protocol(), error);
        // The address again at once after a restart, where connections of the last run
        // linger; never SO_REUSEPORT, which would share the port with a second server.
        if (!error) acceptor->set_option(tcp::acceptor::reuse_address(true), error);
        if (!error) acceptor->bind(entry.endpoint(), error);
        if (!error) acceptor->listen(net::socket_base::max_listen_connections, error);
        if (error) continue;
        // Asked of the socket, since port 0 leaves the choice to the system.
        const int bound = acceptor->local_endpoint().port();
        mInside->twins.push_back(std::make_unique<LoopbackTwin>(acceptor->native_handle()));
        mInside->acceptors.push_back(std::move(acceptor));
        return bound;
    }
    throw SetupError("cannot listen");
}

bool Server::localhostIsOurs() const noexcept {
    return !mInside->twins.empty() && mInside->twins.back()->localhostIsOurs();
}

void Server::run(const Site& site) {
    Inside& inside = *mInside;
    // Only the address is kept, so site must outlive run.
    inside.shared.site = &site;
    // Keeps io.run from returning whenever no handler is pending.
    auto work = net::make_work_guard(inside.io);
    for (auto& acceptor : inside.acceptors) inside.accept(*acceptor);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < inside.shared.limits.threads; ++i) threads.emplace_back([&inside] { inside.io.run(); });
    {
        std::unique_lock<std::mutex> lock(inside.mutex);
        // A stop before run has already set the flag, so the wait ends at once. Nothing clears it:
        // a Server serves once.
        inside.stopped.wait(lock, [&] { return inside.stopAsked; });
    }
    inside.stopServing();
    work.reset();
    // Makes io.run return without working off the handlers still queued. The streams are destroyed
    // only after the join, when no io thread can use them.
    inside.io.stop();
    for (std::thread& thread : threads) thread.join();
    inside.shared.streams.reset();
}

void Server::stop() {
    {
        // Set under the mutex, so that the change cannot fall between the waiter's look at the
        // flag and its sleep, and be missed.
        const std::lock_guard<std::mutex> lock(mInside->mutex);
        mInside->stopAsked = true;
    }
    mInside->stopped.notify_all();
}

}  // namespace cs2host::serve::http
