// One accepted connection through its life, on its own strand: the TLS handshake, each request
// read as it comes and held to the limits, the answer written piece by piece or an event stream,
// and its end, what the client still sends dropped. Kept alive by the operations under way;
// giveUp and push from any thread.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "host/serve/http/HeldPlace.h"
#include "host/serve/http/src/HeadLines.h"
#include "host/serve/http/src/Refusals.h"
#include "host/serve/http/src/Shared.h"
#include "host/serve/http/src/Wire.h"

namespace cs2host::serve::http {

class Connection : public Closable, public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kHttp11 = 11;

    Connection(Wire wire, Shared& shared, std::string peer);
    ~Connection() override;

    // Counted in among the server's connections as id; before start.
    void joined(Peers::Id id) { mId = id; }
    void start();
    void giveUp() override;

    // For the connection's event stream, from its producer's thread: sends text as one chunk
    // and waits until it went out; whether it did.
    bool push(const std::string& text);
    bool streaming() const noexcept { return !mGone.load() && !mShared.stopping.load(); }

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::span_body<const char>>;
    using Serializer = boost::beast::http::response_serializer<boost::beast::http::span_body<const char>>;

    // Reading a request (Connection.cpp).
    void nextRequest();
    void readMore();
    void received(boost::beast::error_code error, std::size_t bytes);
    // Puts what was received into the parser, and goes on as far as it allows.
    void feed();
    // Whether the request whose head has come may go on: its body wanted, its size admitted.
    bool admitHead();
    void serve();

    // Answering (Answering.cpp).
    // A refusal of the server's own: the connection's last answer.
    void refuse(const Refusal& refusal, const char* retryAfter = nullptr);
    void send(Answer answer, bool headOnly, bool last);
    void writePiece();
    void written(boost::beast::error_code error);
    void sendContinue();
    // Ends the connection after its last answer: sends nothing more, drops what comes.
    void finish();
    void drop();

    // An event stream (Streaming.cpp).
    void startStream(Answer answer);
    void streamStarted(boost::beast::error_code error, std::function<void(EventStream&)> producer);
    void watchClient();
    void watched(boost::beast::error_code error);
    void writeChunk(const std::string& text, std::promise<bool>& sent);
    void endStream();

    Wire mWire;
    Shared& mShared;
    const std::string mPeer;
    Peers::Id mId = 0;
    boost::beast::flat_buffer mBuffer;
    std::optional<Parser> mParser;
    HeadLines mLines;
    bool mHeadChecked = false;
    HeldPlace mLarge;
    Clock::time_point mDeadline;
    std::size_t mAnswered = 0;
    // The answer being written, and what writes it.
    Answer mAnswer;
    std::optional<Response> mResponse;
    std::optional<Serializer> mSerializer;
    std::optional<boost::beast::http::response<boost::beast::http::empty_body>> mInterim;
    bool mHeadOnly = false;
    bool mLast = false;
    // An event stream: its head, whether its client has gone, whether it has ended.
    std::optional<boost::beast::http::response<boost::beast::http::empty_body>> mStreamHead;
    std::optional<boost::beast::http::response_serializer<boost::beast::http::empty_body>> mStreamSerializer;
    std::atomic<bool> mGone{false};
    bool mStreamEnded = false;
    std::array<char, 4096> mScrap{};
};

}  // namespace cs2host::serve::http
