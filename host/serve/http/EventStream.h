// The live side of an answer that streams server-sent events: what its producer pushes, and
// whether the client is still there. The server runs each producer on a thread of its streams
// and owns the stream; the producer uses it from that thread alone.
#pragma once

#include <string>

namespace cs2host::serve::http {

class EventStream {
public:
    virtual ~EventStream() = default;
    // Sends text (one or more whole events) and waits until it went out; false once the client
    // has gone, took none of it for the write time, or the server stops: the stream is over.
    virtual bool send(const std::string& text) = 0;
    // Whether the client is still there and the server still runs.
    virtual bool open() const = 0;
};

}  // namespace cs2host::serve::http
