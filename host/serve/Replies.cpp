/*
 * Fills in answers and carries the session token in and out of cookies. The JSON replies built
 * here, refusals included, end in replyJsonText; a shared body takes its own path, handing over
 * the pointer. Setting and clearing the cookie use the same name and attributes.
 */
#include "host/serve/Replies.h"

namespace cs2host::serve {

namespace {

constexpr const char* kJsonType = "application/json";
constexpr const char* kCookieName = "cs2_session";
constexpr const char* kCookieAttributes = "; Path=/; HttpOnly; SameSite=Strict";
constexpr const char* kSecure = "; Secure";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void replyJsonText(http::Answer& response, int status, const std::string& body) {
    response.status = status;
    response.content(body, kJsonType);
}

void replySharedJson(http::Answer& response, int status, std::shared_ptr<const std::string> body) {
    response.status = status;
    response.content(std::move(body), kJsonType);
}

void replyJson(http::Answer& response, int status, const Json& body) {
    replyJsonText(response, status, dumpJson(body));
}

void refuse(http::Answer& response, int status, const std::string& message) {
    replyJson(response, status, Json{{"message", message}});
}

std::string sessionCookie(const http::Request& request) {
    const std::string prefix = std::string(kCookieName) + '=';
    for (const std::string& header : request.values("Cookie")) {
        for (std::size_t start = 0; start <= header.size();) {
            // The last cookie has no ';' after it: find gives npos, min makes that the header's
            // size, and start then passes the size and ends the loop.
            const std::size_t end = std::min(header.find(';', start), header.size());
            const std::string cookie = trimmed(header.substr(start, end - start));
            // The prefix includes '=', so "cs2_session2=x" does not match. The first match wins,
            // even with an empty value.
            if (cookie.rfind(prefix, 0) == 0) return cookie.substr(prefix.size());
            start = end + 1;
        }
    }
    return {};
}

void setSessionCookie(http::Answer& response, const std::string& token, bool secure) {
    // The parentheses make a std::string first; kCookieName + '=' alone would be pointer
    // arithmetic.
    response.set("Set-Cookie", kCookieName + ('=' + token) + kCookieAttributes + (secure ? kSecure : ""));
}

void clearSessionCookie(http::Answer& response, bool secure) {
    // Max-Age=0 makes the browser drop the cookie, which it finds by name and path, so Path must
    // stay as it was set.
    response.set("Set-Cookie", kCookieName + std::string("=; Max-Age=0") + kCookieAttributes + (secure ? kSecure : ""));
}

}  // namespace cs2host::serve
