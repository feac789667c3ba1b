// The answer a handler gives: its status, header fields and body, a body many answers share
// sent from where it is kept; or a stream of server-sent events whose producer the server runs
// once the head has gone. A plain value, filled by one handler on its connection's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/serve/http/EventStream.h"
#include "host/serve/http/Request.h"

namespace cs2host::serve::http {

struct Answer {
    int status = 200;
    Fields fields;
    std::shared_ptr<const std::string> body;  // null: none
    // Set: the answer is this stream (text/event-stream, in chunks), which ends when it returns.
    std::function<void(EventStream&)> stream;

    // Sets the field name to value, in place of any of that name.
    void set(const std::string& name, std::string value);
    // The body text of media type type.
    void content(std::string text, const std::string& type);
    // The shared body of media type type.
    void content(std::shared_ptr<const std::string> shared, const std::string& type);
    void redirect(const std::string& location, int status);
};

}  // namespace cs2host::serve::http
