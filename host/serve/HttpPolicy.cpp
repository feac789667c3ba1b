#include "host/serve/HttpPolicy.h"

#include <algorithm>
#include <cctype>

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
constexpr const char* kChangeWithQuery =
    "a change carries nothing in its address (after '?'): what it sends goes in its body, as the page sends it";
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

// A part of a form-encoded query as it stands for: '+' a blank, %XX the byte XX.
std::string formDecoded(std::string_view part) {
    std::string decoded;
    for (std::size_t at = 0; at < part.size(); ++at) {
        const auto hex = [&](std::size_t i) { return std::isxdigit(static_cast<unsigned char>(part[i])) != 0; };
        if (part[at] == '%' && at + 2 < part.size() && hex(at + 1) && hex(at + 2)) {
            decoded += static_cast<char>(std::stoi(std::string(part.substr(at + 1, 2)), nullptr, 16));
            at += 2;
        } else {
            decoded += part[at] == '+' ? ' ' : part[at];
        }
    }
    return decoded;
}

// Whether the query names the parameter, its name as a form encodes it ("pass%77ord" too).
bool hasParameter(const std::string& query, std::string_view name) {
    for (std::size_t from = 0; from <= query.size();) {
        const std::size_t end = std::min(query.find('&', from), query.size());
        const std::string_view part = std::string_view(query).substr(from, end - from);
        if (equalsIgnoringCase(formDecoded(part.substr(0, part.find('='))), name)) return true;
        from = end + 1;
    }
    return false;
}

bool isChange(const http::Request& request) { return request.method == "POST"; }

bool hasType(const http::Request& request, const char* mediaType) {
    const std::string type = request.field("Content-Type");
    return type.compare(0, type.find(';'), mediaType) == 0;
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
    // The parameters of the address alone: the library reads those of a body after this look.
    if (hasParameter(request.query, kPasswordField))
        return HttpRefusal{400, std::string(kPasswordInAddress) + url() + "login"};
    if (std::none_of(std::begin(kMethods), std::end(kMethods),
                     [&](const char* method) { return request.method == method; }))
        return HttpRefusal{405, "the settings page takes GET and POST only"};
    if (!isChange(request)) return std::nullopt;
    // A change carries everything in its body: what its address holds is kept by browsers and
    // servers (a password under any name, say).
    if (!request.query.empty()) return HttpRefusal{400, kChangeWithQuery};
    // A form is refused for what it is before where it comes from: under no-referrer, a browser
    // names no Origin ("null") for the login form it posts itself.
    if (!hasType(request, kJsonType))
        return HttpRefusal{415, hasType(request, kFormType) ? kFormRefused : "a change is sent as application/json"};
    if (!request.has("Origin") || !equalsIgnoringCase(request.field("Origin"), scheme() + host))
        return HttpRefusal{403, "a change is taken only from the settings page itself (its Origin " + scheme() + host +
                                    "), not from \"" + request.field("Origin") + "\""};
    return std::nullopt;
}

http::Fields HttpPolicy::responseHeaders() {
    http::Fields headers;
    for (const auto& header : kResponseHeaders) headers.emplace_back(header[0], header[1]);
    return headers;
}

}  // namespace cs2host::serve
