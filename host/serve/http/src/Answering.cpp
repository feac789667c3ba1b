// The writing side of a connection: its answers, piece by piece, each piece within the write
// time, the interim "100 Continue", and the end after the last answer.
#include "host/serve/http/src/Connection.h"

#include <boost/asio/socket_base.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/write.hpp>

#include "host/serve/http/src/Dispatch.h"

namespace cs2host::serve::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

constexpr const char* kRetryAfter = "Retry-After";

}  // namespace

void Connection::refuse(const Refusal& refusal, const char* retryAfter) {
    Answer answer = refusalOf(*mShared.site, refusal.status, refusal.message);
    if (retryAfter != nullptr) answer.set(kRetryAfter, retryAfter);
    send(std::move(answer), false, true);
}

void Connection::send(Answer answer, bool headOnly, bool last) {
    mAnswer = std::move(answer);
    Response& response = mResponse.emplace();
    response.version(kHttp11);
    response.result(static_cast<unsigned>(mAnswer.status));
    for (const auto& [name, value] : mAnswer.fields) response.insert(name, value);
    mWire.mark(response);
    if (mAnswer.body) response.body() = Response::body_type::value_type(mAnswer.body->data(), mAnswer.body->size());
    response.keep_alive(!last);
    response.prepare_payload();
    mHeadOnly = headOnly;
    mLast = last;
    mSerializer.emplace(response);
    // The head alone goes out in the pieces written before the body.
    mSerializer->split(headOnly);
    writePiece();
}

void Connection::writePiece() {
    mWire.tcp().expires_after(mShared.limits.write);
    mWire.with([this](auto& stream) {
        bhttp::async_write_some(
            stream, *mSerializer,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->written(error); });
    });
}

void Connection::written(beast::error_code error) {
    if (error || mShared.stopping) return;
    if (!(mHeadOnly ? mSerializer->is_header_done() : mSerializer->is_done())) return writePiece();
    mSerializer.reset();
    mResponse.reset();
    mAnswer = Answer{};
    if (mLast) return finish();
    nextRequest();
}

void Connection::sendContinue() {
    auto& interim = mInterim.emplace(bhttp::status::continue_, kHttp11);
    mWire.tcp().expires_after(mShared.limits.write);
    mWire.with([this, &interim](auto& stream) {
        bhttp::async_write(stream, interim, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error && !self->mShared.stopping) self->feed();
        });
    });
}

void Connection::finish() {
    // A close with anything unread would reset the connection, and lose the answers on their
    // way: what the client still sends is read and dropped.
    if (Wire::Secure* secure = mWire.secure()) {
        mWire.tcp().expires_at(mDeadline);
        return secure->async_shutdown([self = shared_from_this()](beast::error_code) {});
    }
    beast::error_code ignored;
    mWire.tcp().socket().shutdown(boost::asio::socket_base::shutdown_send, ignored);
    drop();
}

void Connection::drop() {
    if (Clock::now() >= mDeadline || mShared.stopping) return;
    mWire.tcp().expires_at(mDeadline);
    mWire.tcp().async_read_some(boost::asio::buffer(mScrap),
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    if (!error) self->drop();
                                });
}

}  // namespace cs2host::serve::http
