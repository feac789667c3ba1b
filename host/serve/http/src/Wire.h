// One accepted connection's stream, in plain TCP or TLS over it, with the deadlines of its
// reads and writes (Beast's tcp_stream), and the fields each answer through it carries. Owned by
// its connection and used on its strand alone.
#pragma once

#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <utility>
#include <variant>

namespace cs2host::serve::http {

class Wire {
public:
    using Plain = boost::beast::tcp_stream;
    using Secure = boost::beast::ssl_stream<boost::beast::tcp_stream>;
    static constexpr const char* kStrictTransport = "max-age=63072000";

    explicit Wire(Plain plain) : mStream(std::move(plain)) {}
    explicit Wire(Secure secure) : mStream(std::move(secure)) {}

    boost::beast::tcp_stream& tcp() {
        return std::visit(
            [](auto& stream) -> boost::beast::tcp_stream& { return boost::beast::get_lowest_layer(stream); }, mStream);
    }
    // Null in plain TCP.
    Secure* secure() { return std::get_if<Secure>(&mStream); }
    // Over TLS, the head of every answer tells the browser to come back over TLS alone for two
    // years; a plain one says nothing of it (browsers heed it only over TLS).
    void mark(boost::beast::http::fields& head) {
        if (secure() != nullptr) head.set(boost::beast::http::field::strict_transport_security, kStrictTransport);
    }
    // Calls operation with the stream, whichever it is.
    template <class Operation>
    void with(Operation&& operation) {
        std::visit(std::forward<Operation>(operation), mStream);
    }

private:
    std::variant<Plain, Secure> mStream;
};

}  // namespace cs2host::serve::http
