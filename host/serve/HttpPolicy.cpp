#include "host/serve/HttpPolicy.h"

#include <algorithm>

#include "host/CaseInsensitive.h"

namespace cs2host::serve {

namespace {

constexpr const char* kMethods[] = {"GET", "HEAD", "POST"};
constexpr const char* kJsonType = "application/json";
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kPasswordField = "password";
constexpr const char* kPasswordInAddress =
    "a password is never taken from a request's address, which browsers and servers keep: log in on the page ";
// What a browser without JavaScript is told when it sends the login form itself.
constexpr const char* kFormRefused =
    "the settings page logs in and saves with JavaScript, which this browser does not run: turn it on for this "
    "page, then log in again";

// clang-format off
constexpr const char* kResponseHeaders[][2] = {
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
     "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};
// clang-format on

// Why the body a request announces is refused unread; nothing when it may be read.
std::optional<HttpRefusal> bodyRefusal(const httplib::Request& request) {
    // The library would keep a body sent in chunks whole, whatever its size, where one of a
    // stated length over the limit is refused unread.
    if (request.has_header("Transfer-Encoding"))
        return HttpRefusal{411, "a body is taken only with its length (Content-Length), not in chunks"};
    const std::size_t lengths = request.get_header_value_count("Content-Length");
    if (lengths == 0) return std::nullopt;
    const auto length = contentLength(request.get_header_value("Content-Length"));
    if (lengths > 1 || !length) return HttpRefusal{400, "a body's length (Content-Length) is given once, in bytes"};
    if (*length > HttpPolicy::kLimits.body)
        return HttpRefusal{413, "a request's body is at most 8 MiB (" + std::to_string(HttpPolicy::kLimits.body) +
                                    " bytes), not " + std::to_string(*length)};
    return std::nullopt;
}

bool isChange(const httplib::Request& request) { return request.method == "POST"; }

bool hasType(const httplib::Request& request, const char* mediaType) {
    const std::string type = request.get_header_value("Content-Type");
    return type.compare(0, type.find(';'), mediaType) == 0;
}

}  // namespace

HttpPolicy::HttpPolicy(std::vector<std::string> hostNames, bool tls) : mHostNames(std::move(hostNames)), mTls(tls) {}

std::string HttpPolicy::scheme() const { return mTls ? "https://" : "http://"; }

std::string HttpPolicy::url() const { return scheme() + mHostNames.front() + '/'; }

std::optional<HttpRefusal> HttpPolicy::refusal(const httplib::Request& request) const {
    // Of two, the library would take the first, and another reader of the request the second.
    if (request.get_header_value_count("Host") > 1)
        return HttpRefusal{400, "a request names its Host once: this one names more than one"};
    // Host names, and the scheme and host of an origin, are the same in either case.
    const std::string given = request.get_header_value("Host");
    const auto named = std::find_if(mHostNames.begin(), mHostNames.end(),
                                    [&](const std::string& name) { return equalsIgnoringCase(name, given); });
    if (named == mHostNames.end())
        return HttpRefusal{421, "this server answers only as " + mHostNames.front() + ", not as \"" + given +
                                    "\": open the page at " + url()};
    const std::string& host = *named;
    // The parameters of the address alone: the library reads those of a body after this look.
    if (request.has_param(kPasswordField)) return HttpRefusal{400, std::string(kPasswordInAddress) + url() + "login"};
    if (std::none_of(std::begin(kMethods), std::end(kMethods),
                     [&](const char* method) { return request.method == method; }))
        return HttpRefusal{405, "the settings page takes GET and POST only"};
    if (auto refused = bodyRefusal(request)) return refused;
    if (!isChange(request)) return std::nullopt;
    // A form is refused for what it is before where it comes from: under no-referrer, a browser
    // names no Origin ("null") for the login form it posts itself.
    if (!hasType(request, kJsonType))
        return HttpRefusal{415, hasType(request, kFormType) ? kFormRefused : "a change is sent as application/json"};
    if (!request.has_header("Origin") || !equalsIgnoringCase(request.get_header_value("Origin"), scheme() + host))
        return HttpRefusal{403, "a change is taken only from the settings page itself (its Origin " + scheme() + host +
                                    "), not from \"" + request.get_header_value("Origin") + "\""};
    return std::nullopt;
}

HttpRefusal HttpPolicy::headRefusal(RequestFrame::Kind kind) {
    if (kind == RequestFrame::Kind::BadHeaderLine)
        return HttpRefusal{400,
                           "a line of the request's header has no name before its colon, a blank in its name, or a NUL "
                           "or a lone carriage return in it"};
    if (kind == RequestFrame::Kind::HeaderLineTooLong)
        return HttpRefusal{431, "a line of the request's header is longer than " + std::to_string(kLimits.line) +
                                    " bytes with its end"};
    return HttpRefusal{431, "the request's header is larger than " + std::to_string(kLimits.header) + " bytes"};
}

httplib::Headers HttpPolicy::responseHeaders() {
    httplib::Headers headers;
    for (const auto& header : kResponseHeaders) headers.emplace(header[0], header[1]);
    return headers;
}

}  // namespace cs2host::serve
