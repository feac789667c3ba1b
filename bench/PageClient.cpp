/*
 * Sends HTTP requests to a server on the loopback address and hands back status, body and fields
 * as plain values. GET and POST both go through one exchange, which keeps its connection between
 * calls and opens another when the last reply ended it or the kept one fails. Failures to connect,
 * send or receive are thrown as std::runtime_error.
 */
#include "PageClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <stdexcept>

namespace cs2bench {

namespace {

namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;

constexpr const char* kLoopback = "127.0.0.1";
constexpr unsigned kVersion = 11;

}  // namespace

// Compares names without regard to case; the first match wins, and an absent field reads as an
// empty string.
std::string PageReply::field(const std::string& name) const {
    for (const auto& [given, value] : fields)
        if (boost::beast::iequals(given, name)) return value;
    return {};
}

PageClient::PageClient(int port, Fields fields)
    : mStream(mIo),
      mPort(port),
      mHost(std::string(kLoopback) + ':' + std::to_string(port)),
      mFields(std::move(fields)) {}

void PageClient::connect() {
    boost::system::error_code error;
    mStream.close();
    // Bytes left over from the old connection would otherwise be parsed as the start of the next
    // response.
    mBuffer.clear();
    mStream.connect(tcp::endpoint(boost::asio::ip::make_address(kLoopback), static_cast<unsigned short>(mPort)), error);
    if (!error) mStream.socket().set_option(tcp::no_delay(true), error);
    if (error) throw std::runtime_error("bench: cannot reach the server at " + mHost);
    mOpen = true;
}

PageReply PageClient::get(const std::string& path) { return exchange("GET", path, {}, {}); }

PageReply PageClient::post(const std::string& path, const std::string& body, const std::string& type) {
    return exchange("POST", path, body, type);
}

PageReply PageClient::exchange(const std::string& method, const std::string& path, const std::string& body,
                               const std::string& type) {
    bhttp::request<bhttp::string_body> request(bhttp::string_to_verb(method), path, kVersion);
    request.set(bhttp::field::host, mHost);
    // set replaces, so of two entries with one name the later stays.
    for (const auto& [name, value] : mFields) request.set(name, value);
    if (!type.empty()) request.set(bhttp::field::content_type, type);
    request.body() = body;
    // Derives Content-Length from the body, so it must follow the body's assignment.
    request.prepare_payload();
    bhttp::response<bhttp::string_body> response;
    boost::system::error_code error;
    // A connection kept from before may have been ended by the server meanwhile (its idle
    // time passed): the request goes again on a new one.
    for (const bool fresh : {!mOpen, true}) {
        // With mOpen true the passes are {false, true}: kept connection, then a new one. With it
        // false, the first pass connects and is the last.
        if (fresh) connect();
        error = {};
        bhttp::write(mStream, request, error);
        if (!error) bhttp::read(mStream, mBuffer, response, error);
        if (!error || fresh) break;
    }
    if (error) throw std::runtime_error("bench: a request to the server at " + mHost + " failed");
    mOpen = response.keep_alive();
    PageReply reply{static_cast<int>(response.result_int()), std::move(response.body()), {}};
    for (const auto& field : response) reply.fields.emplace_back(field.name_string(), field.value());
    return reply;
}

}  // namespace cs2bench
