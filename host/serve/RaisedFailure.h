// What the settings page's server makes of a failure a handler raised: its status, its message,
// and who may read the message, so that a client learns nothing of this machine it should not
// (a path, a library's own text) while serve's own messages keep every detail. Stateless.
#pragma once

#include <exception>
#include <string>

#include "host/serve/http/Request.h"

namespace cs2host::serve {

struct RaisedFailure {
    int status;           // 400 for a usage error, 503 for a store that is gone, else 500
    std::string message;  // as this system's messages say it, without their prefix
    bool ownWords;        // this system's own text, for someone logged in to read
    bool forAnyone;       // names nothing of the machine, for anyone to read
};

RaisedFailure failureOf(std::exception_ptr raised);

// One line on serve's standard error: request, and what made it fail.
void logFailure(const http::Request& request, const std::string& detail);

}  // namespace cs2host::serve
