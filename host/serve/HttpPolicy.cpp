#include "host/serve/HttpPolicy.h"

#include <algorithm>

#include "host/CaseInsensitive.h"

namespace cs2host::serve {

namespace {

constexpr const char* kMethods[] = {"GET", "HEAD", "POST"};
constexpr const char* kJsonType = "application/json";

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

bool isChange(const http::Request& request) { return request.method == "POST"; }

bool isJson(const http::Request& request) {
    const std::string type = request.field("Content-Type");
    return type.compare(0, type.find(';'), kJsonType) == 0;
}

}  // namespace

HttpPolicy::HttpPolicy(std::vector<std::string> hostNames, bool tls) : mHostNames(std::move(hostNames)), mTls(tls) {}

std::string HttpPolicy::scheme() const { return mTls ? "https://" : "http://"; }

std::string HttpPolicy::url() const { return scheme() + mHostNames.front() + '/'; }

std::optional<HttpRefusal> HttpPolicy::refusal(const http::Request& request) const {
    // Of two, one reader would take the first, and another reader of the request the second.
    if (request.count("Host") > 1)
        return HttpRefusal{400, "a request names its Host once: this one names more than one"};
    // Host names, and the scheme and host of an origin, are the same in either case.
    const std::string given = request.field("Host");
    const auto named = std::find_if(mHostNames.begin(), mHostNames.end(),
                                    [&](const std::string& name) { return equalsIgnoringCase(name, given); });
    if (named == mHostNames.end())
        return HttpRefusal{421, "this server answers only as " + mHostNames.front() + ", not as \"" + given +
                                    "\": open the page at " + url()};
    const std::string& host = *named;
    if (std::none_of(std::begin(kMethods), std::end(kMethods),
                     [&](const char* method) { return request.method == method; }))
        return HttpRefusal{405, "the settings page takes GET and POST only"};
    if (!isChange(request)) return std::nullopt;
    if (!request.has("Origin") || !equalsIgnoringCase(request.field("Origin"), scheme() + host))
        return HttpRefusal{403, "a change is taken only from the settings page itself (its Origin " + scheme() + host +
                                    "), not from \"" + request.field("Origin") + "\""};
    if (!isJson(request)) return HttpRefusal{415, "a change is sent as application/json"};
    return std::nullopt;
}

http::Fields HttpPolicy::responseHeaders() {
    http::Fields headers;
    for (const auto& header : kResponseHeaders) headers.emplace_back(header[0], header[1]);
    return headers;
}

}  // namespace cs2host::serve
