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

void replyJsonText(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, kJsonType);
}

void replySharedJson(httplib::Response& response, int status, std::shared_ptr<const std::string> body) {
    response.status = status;
    const std::size_t size = body->size();
    response.set_content_provider(
        size, kJsonType, [body = std::move(body)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        });
}

void replyJson(httplib::Response& response, int status, const Json& body) {
    replyJsonText(response, status, dumpJson(body));
}

void refuse(httplib::Response& response, int status, const std::string& message) {
    replyJson(response, status, Json{{"message", message}});
}

std::string sessionCookie(const httplib::Request& request) {
    std::vector<std::string> headers;
    for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i)
        headers.push_back(request.get_header_value("Cookie", i));
    return sessionCookieIn(headers);
}

std::string sessionCookieIn(const std::vector<std::string>& cookieHeaders) {
    const std::string prefix = std::string(kCookieName) + '=';
    for (const std::string& header : cookieHeaders) {
        for (std::size_t start = 0; start <= header.size();) {
            const std::size_t end = std::min(header.find(';', start), header.size());
            const std::string cookie = trimmed(header.substr(start, end - start));
            if (cookie.rfind(prefix, 0) == 0) return cookie.substr(prefix.size());
            start = end + 1;
        }
    }
    return {};
}

void setSessionCookie(httplib::Response& response, const std::string& token, bool secure) {
    response.set_header("Set-Cookie", kCookieName + ('=' + token) + kCookieAttributes + (secure ? kSecure : ""));
}

void clearSessionCookie(httplib::Response& response, bool secure) {
    response.set_header("Set-Cookie",
                        kCookieName + std::string("=; Max-Age=0") + kCookieAttributes + (secure ? kSecure : ""));
}

}  // namespace cs2host::serve
