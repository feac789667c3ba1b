// A request as the site sees it, from the message the parser read (its body left where it
// is) and the client's address. Stateless.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

#include "host/serve/http/Request.h"

namespace cs2host::serve::http {

Request requestOf(const boost::beast::http::request<boost::beast::http::string_body>& message, const std::string& peer);

}  // namespace cs2host::serve::http
