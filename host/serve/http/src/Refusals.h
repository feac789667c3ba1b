// What the server itself refuses, and why, in words a client is shown: a head that breaks a
// limit or could be read two ways, a body refused before it is read, a request the parser
// cannot read. Stateless.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

#include "host/serve/http/Limits.h"
#include "host/serve/http/src/HeadLines.h"

namespace cs2host::serve::http {

struct Refusal {
    int status;
    std::string message;
};

inline constexpr const char* kChunked = "a body is taken only with its length (Content-Length), not in chunks";
inline constexpr const char* kTransferCoding =
    "a body is taken only with its length (Content-Length), in no transfer coding";
inline constexpr const char* kLengthNotOnce = "a body's length (Content-Length) is given once, in bytes";
inline constexpr const char* kBusy = "the server is taking in other large requests: send this one again in a moment";

// The refusal of a head whose lines break a rule (HeadLines).
Refusal refusalOf(HeadLines::Fault fault, const Limits& limits);
// The refusal of a request the parser stopped at with error; head: what it read of it.
Refusal parseRefusal(boost::beast::error_code error,
                     const boost::beast::http::request<boost::beast::http::string_body>& head, const Limits& limits);

}  // namespace cs2host::serve::http
