// What every connection of a running server shares: the limits, the site, whether the server
// stops, the places of large requests, the connections kept, the threads of event streams.
// Owned by the server and outlives every connection; read and changed from any thread.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

#include "host/serve/http/Limits.h"
#include "host/serve/http/Site.h"
#include "host/serve/http/src/Peers.h"

namespace cs2host::serve::http {

struct Shared {
    explicit Shared(const Limits& given)
        : limits(given),
          peers(given.connections, given.connectionsPerAddress),
          streams(std::make_unique<boost::asio::thread_pool>(given.streams)) {}

    const Limits limits;
    const Site* site = nullptr;  // set before the first connection is taken
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> largeRequests{0};
    Peers peers;
    // Ended by the server while the context of the connections' sockets is still there: a task
    // posted as the server stops holds its connection until the pool goes.
    std::unique_ptr<boost::asio::thread_pool> streams;
};

}  // namespace cs2host::serve::http
