// A client of a server on loopback as a browser's is: a keep-alive connection without Nagle's
// delay, made again where the server ended the last, the same fields sent with every request
// (Host, and those it is given), each request answered before the next. Synchronous
// (Boost.Beast); one thread at a time.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <string>
#include <utility>
#include <vector>

namespace cs2bench {

struct PageReply {
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of the first field so named; empty where there is none.
    std::string field(const std::string& name) const;
};

class PageClient {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    PageClient(int port, Fields fields);

    // std::runtime_error when the server cannot be reached, or the connection fails.
    PageReply get(const std::string& path);
    PageReply post(const std::string& path, const std::string& body, const std::string& type);

private:
    void connect();
    PageReply exchange(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& type);

    boost::asio::io_context mIo;
    boost::beast::tcp_stream mStream;
    boost::beast::flat_buffer mBuffer;
    bool mOpen = false;
    const int mPort;
    const std::string mHost;
    const Fields mFields;
};

}  // namespace cs2bench
