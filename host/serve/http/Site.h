// What a server serves: its routes (method and path to a handler) and the hooks around them,
// how its own refusals are answered, which requests may send a large body, the fields every
// answer carries. Made before the server runs, then only read, from any of its threads.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "host/serve/http/Answer.h"
#include "host/serve/http/Request.h"

namespace cs2host::serve::http {

using Handler = std::function<void(const Request&, Answer&)>;

class Routes {
public:
    void add(const std::string& method, const std::string& path, Handler handler);
    // The handler of method and path (GET's for HEAD); null for none.
    const Handler* find(const std::string& method, const std::string& path) const;

private:
    std::map<std::pair<std::string, std::string>, Handler> mHandlers;
};

struct Site {
    Routes routes;
    // Before routing: true where it answered the request itself (a refusal).
    std::function<bool(const Request&, Answer&)> screen;
    // The answer to what a handler raised. Needed where a handler may raise.
    std::function<void(const Request&, Answer&, std::exception_ptr)> failure;
    // How a refusal of the server's own is answered: status and what it says. Needed.
    std::function<void(Answer&, int status, const std::string& message)> refusal;
    // Whether the request of this head (its body still unread) may send a body larger than
    // Limits::smallBody; where not, the refusal it answered, before the body is read.
    std::function<bool(const Request&, Answer&)> admitsLarge;
    // Told of each request routed, with its answer.
    std::function<void(const Request&, const Answer&)> answered;
    Fields everyAnswer;
};

}  // namespace cs2host::serve::http
