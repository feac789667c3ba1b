// A connection whose answer is an event stream: its head, then the producer on a thread of the
// server's streams, each push a chunk written within the write time, and a read kept waiting
// meanwhile, which learns when the client has gone. The stream has no deadline of its own; its
// end is the connection's last answer (its head says nothing of that: a client that sees
// "Connection: close" may leave the socket to the answer, and then not close it when it goes).
#include "host/serve/http/src/Connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/write.hpp>

namespace cs2host::serve::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

constexpr const char* kEventStream = "text/event-stream";

// What the producer pushes through.
class Sink : public EventStream {
public:
    explicit Sink(std::shared_ptr<Connection> connection) : mConnection(std::move(connection)) {}
    bool send(const std::string& text) override { return mConnection->push(text); }
    bool open() const override { return mConnection->streaming(); }

private:
    std::shared_ptr<Connection> mConnection;
};

}  // namespace

void Connection::startStream(Answer answer) {
    auto& head = mStreamHead.emplace(static_cast<bhttp::status>(answer.status), kHttp11);
    for (const auto& [name, value] : answer.fields) head.insert(name, value);
    mWire.mark(head);
    head.set(bhttp::field::content_type, kEventStream);
    head.chunked(true);
    auto& serializer = mStreamSerializer.emplace(head);
    mWire.tcp().expires_after(mShared.limits.write);
    mWire.with([this, &serializer, producer = std::move(answer.stream)](auto& stream) mutable {
        bhttp::async_write_header(
            stream, serializer,
            [self = shared_from_this(), producer = std::move(producer)](beast::error_code error, std::size_t) mutable {
                self->streamStarted(error, std::move(producer));
            });
    });
}

void Connection::streamStarted(beast::error_code error, std::function<void(EventStream&)> producer) {
    if (error || mShared.stopping) return;
    watchClient();
    boost::asio::post(*mShared.streams, [self = shared_from_this(), producer = std::move(producer)] {
        Sink sink(self);
        try {
            producer(sink);
        } catch (...) {
            // The stream ends with its producer, however it ends.
        }
        boost::asio::post(self->mWire.tcp().get_executor(), [self] { self->endStream(); });
    });
}

void Connection::watchClient() {
    mWire.tcp().expires_never();
    mWire.with([this](auto& stream) {
        stream.async_read_some(
            boost::asio::buffer(mScrap),
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->watched(error); });
    });
}

void Connection::watched(beast::error_code error) {
    // What a client sends while its stream goes on is dropped.
    if (!error) return watchClient();
    if (mStreamEnded && !mShared.stopping) return finish();
    mGone = true;
}

bool Connection::push(const std::string& text) {
    std::promise<bool> sent;
    std::future<bool> done = sent.get_future();
    boost::asio::post(mWire.tcp().get_executor(), [this, &text, &sent] { writeChunk(text, sent); });
    return done.get();
}

void Connection::writeChunk(const std::string& text, std::promise<bool>& sent) {
    if (!streaming() || mStreamEnded) return sent.set_value(false);
    mWire.tcp().expires_after(mShared.limits.write);
    mWire.with([this, &text, &sent](auto& stream) {
        boost::asio::async_write(stream, bhttp::make_chunk(boost::asio::buffer(text)),
                                 [self = shared_from_this(), &sent](beast::error_code error, std::size_t) {
                                     if (error) self->mGone = true;
                                     sent.set_value(!error);
                                 });
    });
}

void Connection::endStream() {
    if (!streaming()) return;
    mDeadline = Clock::now() + mShared.limits.idle;
    mWire.tcp().expires_after(mShared.limits.write);
    mWire.with([this](auto& stream) {
        boost::asio::async_write(stream, bhttp::make_chunk_last(),
                                 [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     if (error) return;
                                     // The read that watched the client ends, and the end goes on from there.
                                     self->mStreamEnded = true;
                                     self->mWire.tcp().cancel();
                                 });
    });
}

}  // namespace cs2host::serve::http
