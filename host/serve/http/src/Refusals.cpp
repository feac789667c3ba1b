#include "host/serve/http/src/Refusals.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include <algorithm>
#include <iterator>

namespace cs2host::serve::http {

namespace {

namespace bhttp = boost::beast::http;
using Fault = HeadLines::Fault;

constexpr std::size_t kMiB = 1024 * 1024;

// clang-format off
constexpr struct {
    bhttp::error error;
    int status;
    const char* message;
} kParseRefusals[] = {
    {bhttp::error::bad_content_length, 400, kLengthNotOnce},
    {bhttp::error::bad_transfer_encoding, 411, kChunked},
};
// clang-format on
constexpr const char* kUnreadable = "the request is not one this server reads";

Refusal headerTooLarge(const Limits& limits) {
    return {431, "the request's header is larger than " + std::to_string(limits.header) + " bytes"};
}

}  // namespace

Refusal refusalOf(Fault fault, const Limits& limits) {
    if (fault == Fault::AddressTooLong) return {414, "the request's address is too long"};
    if (fault == Fault::HeaderTooLarge) return headerTooLarge(limits);
    if (fault == Fault::LineTooLong)
        return {431,
                "a line of the request's header is longer than " + std::to_string(limits.line) + " bytes with its end"};
    return {400,
            "a line of the request's header has no name before its colon, a blank in its name, or a NUL or a lone "
            "carriage return in it"};
}

Refusal parseRefusal(boost::beast::error_code error, const bhttp::request<bhttp::string_body>& head,
                     const Limits& limits) {
    if (error == bhttp::error::header_limit) return headerTooLarge(limits);
    if (error == bhttp::error::body_limit)
        return {413, "a request's body is at most " + std::to_string(limits.body / kMiB) + " MiB (" +
                         std::to_string(limits.body) + " bytes), not " +
                         std::string(head[bhttp::field::content_length])};
    const auto known = std::find_if(std::begin(kParseRefusals), std::end(kParseRefusals),
                                    [&](const auto& refusal) { return error == refusal.error; });
    if (known == std::end(kParseRefusals)) return {400, kUnreadable};
    return {known->status, known->message};
}

}  // namespace cs2host::serve::http
