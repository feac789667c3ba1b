// What the server holds each client to: the size of a request's head and body, how long a
// request may take to come and a client may stay silent, how long an answer may wait for its
// client, and how many connections it keeps. A plain value, given to the server before it runs.
#pragma once

#include <chrono>
#include <cstddef>

namespace cs2host::serve::http {

struct Limits {
    std::size_t line = 8 * 1024;         // a line of the head with its end (the request line: 414, else 431)
    std::size_t header = 16 * 1024;      // the header lines with the empty one that ends them (431)
    std::size_t body = 8 * 1024 * 1024;  // 413, before the body is read
    // A body larger than this is taken only where the site admits it (Site::admitsLarge), and
    // from at most largeAtOnce requests at once (503 beyond, before the body is read).
    std::size_t smallBody = 64 * 1024;
    std::size_t largeAtOnce = 8;
    // A request must come whole, head and body, within this of the moment the server waits for
    // it (a keep-alive wait included), else its connection closes unanswered.
    std::chrono::milliseconds request{std::chrono::seconds(10)};
    // The longest a client may send nothing, between two requests and within one.
    std::chrono::milliseconds idle{std::chrono::seconds(5)};
    // The longest a piece of an answer may wait for the client to take it.
    std::chrono::milliseconds write{std::chrono::seconds(5)};
    std::chrono::milliseconds handshake{std::chrono::seconds(10)};  // TLS
    // Connections kept at once, in all and of one address (an IPv6 address by its /64): one
    // more gives up the oldest of its own address where that has the most it may, else the
    // oldest of the address that has the most.
    std::size_t connections = 4096;
    std::size_t connectionsPerAddress = 4096;
    std::size_t requestsPerConnection = 100;
    std::size_t threads = 16;  // that read, write and run the handlers
    std::size_t streams = 16;  // event streams run at once; more wait for one of them to end
};

}  // namespace cs2host::serve::http
