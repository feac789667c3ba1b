/*
 * Reads one client's requests and has the site answer each, as a chain of asynchronous steps.
 * start does the TLS handshake if there is one, nextRequest sets up a fresh parser and deadline,
 * and feed parses what is buffered, turning to readMore and received when it runs dry, until serve
 * has a whole request. Once an answer that is not the last is written, nextRequest begins again.
 * The pending handlers hold a shared pointer to the connection, which keeps it alive between
 * steps.
 */
#include "host/serve/http/src/Connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <string_view>

#include "host/serve/http/src/Dispatch.h"
#include "host/serve/http/src/Refusals.h"
#include "host/serve/http/src/RequestOf.h"

namespace cs2host::serve::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

constexpr std::size_t kReadSize = 16 * 1024;
constexpr const char* kContinueExpected = "100-continue";

std::string_view last(const beast::flat_buffer& buffer, std::size_t bytes) {
    const auto data = buffer.data();
    return std::string_view(static_cast<const char*>(data.data()) + data.size() - bytes, bytes);
}

}  // namespace

Connection::Connection(Wire wire, Shared& shared, std::string peer)
    : mWire(std::move(wire)),
      mShared(shared),
      mPeer(std::move(peer)),
      mLines(shared.limits.line, shared.limits.header),
      mLarge(shared.largeRequests) {}

Connection::~Connection() { mShared.peers.leave(mId); }

// Posted to the socket's executor, so that the close does not run beside a handler of this
// connection. A pending read or write then ends with an error, and its handler starts nothing
// more.
void Connection::giveUp() {
    boost::asio::post(mWire.tcp().get_executor(), [self = shared_from_this()] { self->mWire.tcp().close(); });
}

void Connection::start() {
    Wire::Secure* secure = mWire.secure();
    if (secure == nullptr) return nextRequest();
    mWire.tcp().expires_after(mShared.limits.handshake);
    secure->async_handshake(boost::asio::ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code error) {
                                if (!error && !self->mShared.stopping) self->nextRequest();
                            });
}

void Connection::nextRequest() {
    mParser.emplace();
    mParser->body_limit(mShared.limits.body);
    mParser->header_limit(static_cast<std::uint32_t>(mShared.limits.line + mShared.limits.header));
    mLines = HeadLines(mShared.limits.line, mShared.limits.header);
    mHeadChecked = false;
    mDeadline = Clock::now() + mShared.limits.request;
    // What came after the last request is the start of this one.
    if (const HeadLines::Fault fault = mLines.take(last(mBuffer, mBuffer.size())); fault != HeadLines::Fault::None)
        return refuse(refusalOf(fault, mShared.limits));
    feed();
}

void Connection::readMore() {
    // The nearer bound wins: with 10 s for the request and 5 s idle, a read begun at 7 s gets 3 s,
    // so a trickle of bytes cannot stretch a request.
    mWire.tcp().expires_at(std::min(mDeadline, Clock::now() + mShared.limits.idle));
    mWire.with([this](auto& stream) {
        stream.async_read_some(mBuffer.prepare(kReadSize),
                               beast::bind_front_handler(&Connection::received, shared_from_this()));
    });
}

void Connection::received(beast::error_code error, std::size_t bytes) {
    // A client that closed, or let its time pass, is given no answer.
    if (error || mShared.stopping) return;
    mBuffer.commit(bytes);
    if (!mParser->is_header_done()) {
        // Only the new bytes are passed on, since what was left in the buffer has been counted
        // before.
        if (const HeadLines::Fault fault = mLines.take(last(mBuffer, bytes)); fault != HeadLines::Fault::None)
            return refuse(refusalOf(fault, mShared.limits));
    }
    feed();
}

void Connection::feed() {
    Parser& parser = *mParser;
    while (!parser.is_done()) {
        if (mBuffer.size() == 0) return readMore();
        beast::error_code error;
        const std::size_t used = parser.put(mBuffer.data(), error);
        mBuffer.consume(used);
        // An unfinished head stays in the buffer, and the next put sees it together with what
        // follows.
        if (error == bhttp::error::need_more) return readMore();
        if (error) return refuse(parseRefusal(error, parser.get(), mShared.limits));
        // The parser first stops at the end of the head, so admitHead decides before the body is
        // parsed. The flag keeps this, and the interim answer, to once a request.
        if (parser.is_header_done() && !mHeadChecked) {
            mHeadChecked = true;
            if (!admitHead()) return;
            parser.eager(true);
            if (!parser.is_done() && beast::iequals(parser.get()[bhttp::field::expect], kContinueExpected))
                return sendContinue();
        }
        // Nothing used and nothing finished: without a read the loop would spin.
        if (used == 0 && !parser.is_done()) return readMore();
    }
    serve();
}

// False means that an answer is already on its way, so feed only returns.
bool Connection::admitHead() {
    const Parser& parser = *mParser;
    if (parser.chunked()) {
        refuse({411, kChunked});
        return false;
    }
    // Of any other coding the body's length cannot be told: the connection goes with the answer.
    if (parser.get().count(bhttp::field::transfer_encoding) > 0) {
        refuse({400, kTransferCoding});
        return false;
    }
    // The parser takes a length given twice alike as one: the server takes one given once.
    if (parser.get().count(bhttp::field::content_length) > 1) {
        refuse({400, kLengthNotOnce});
        return false;
    }
    // No length counts as 0. With the default limit, 65536 bytes pass here and 65537 must be
    // admitted.
    if (parser.content_length().value_or(0) <= mShared.limits.smallBody) return true;
    const Site& site = *mShared.site;
    if (site.admitsLarge) {
        Answer refusal;
        refusal.fields = site.everyAnswer;
        if (!site.admitsLarge(requestOf(parser.get(), mPeer), refusal)) {
            send(std::move(refusal), false, true);
            return false;
        }
    }
    // With the default of 8, a ninth large request at once is told to retry after a second.
    if (mLarge.hold(mShared.limits.largeAtOnce)) return true;
    refuse({503, kBusy}, "1");
    return false;
}

void Connection::serve() {
    Request request = requestOf(mParser->get(), mPeer);
    request.body = std::move(mParser->get().body());
    const bool headOnly = mParser->get().method() == bhttp::verb::head;
    // With 100 requests per connection, the hundredth brings mAnswered to 100 and its answer is
    // the last.
    const bool last =
        !mParser->get().keep_alive() || ++mAnswered >= mShared.limits.requestsPerConnection || mShared.stopping;
    mParser.reset();
    Answer answer = answerOf(*mShared.site, request);
    // Given back before the answer is written, so that a client slow to read it does not keep
    // others from sending large bodies.
    mLarge.release();
    if (answer.stream) return startStream(std::move(answer));
    send(std::move(answer), headOnly, last);
}

}  // namespace cs2host::serve::http
