// How the settings page's server answers: JSON bodies, a refusal as {"message": ...}, and the
// session cookie (HttpOnly, SameSite=Strict, Secure under TLS) read and set. Stateless.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Json.h"

namespace cs2host::serve {

void replyJson(httplib::Response& response, int status, const Json& body);
// body: JSON text already.
void replyJsonText(httplib::Response& response, int status, const std::string& body);
// body: JSON text already, which many answers share: sent from where it is kept, not copied.
void replySharedJson(httplib::Response& response, int status, std::shared_ptr<const std::string> body);
void refuse(httplib::Response& response, int status, const std::string& message);

// The session cookie's value in request; empty when it carries none.
std::string sessionCookie(const httplib::Request& request);
// The session token among the values of a request's Cookie headers; empty where none.
std::string sessionCookieIn(const std::vector<std::string>& cookieHeaders);
void setSessionCookie(httplib::Response& response, const std::string& token, bool secure);
void clearSessionCookie(httplib::Response& response, bool secure);

}  // namespace cs2host::serve
