// How the settings page's server answers: JSON bodies, a refusal as {"message": ...}, and the
// session cookie (HttpOnly, SameSite=Strict, Secure under TLS) read and set. Stateless.
#pragma once

#include <memory>
#include <string>

#include "host/Json.h"
#include "host/serve/http/Answer.h"
#include "host/serve/http/Request.h"

namespace cs2host::serve {

void replyJson(http::Answer& response, int status, const Json& body);
// body: JSON text already.
void replyJsonText(http::Answer& response, int status, const std::string& body);
// body: JSON text already, which many answers share: sent from where it is kept, not copied.
void replySharedJson(http::Answer& response, int status, std::shared_ptr<const std::string> body);
void refuse(http::Answer& response, int status, const std::string& message);

// The session cookie's value in request; empty when it carries none.
std::string sessionCookie(const http::Request& request);
void setSessionCookie(http::Answer& response, const std::string& token, bool secure);
void clearSessionCookie(http::Answer& response, bool secure);

}  // namespace cs2host::serve
