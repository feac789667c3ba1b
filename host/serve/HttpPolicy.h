// What every request to the settings page must satisfy before a handler sees it, and what
// every response carries. Immutable once made, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/serve/http/Request.h"

namespace cs2host::serve {

struct HttpRefusal {
    int status;
    std::string message;
};

class HttpPolicy {
public:
    // hostNames: what the Host header may say (host/serve/ListenAddress.h).
    HttpPolicy(std::vector<std::string> hostNames, bool tls);

    // Why request is refused; nothing when it may pass. A request is refused when it names its
    // Host more than once or another address than the one served (a page of another site
    // reached through a name made to point here, DNS rebinding), when its method is none the
    // page uses, and, for a change (POST), when its Origin is not the page's own or its body is
    // not JSON. (The server itself refuses a body in chunks, of a length not given once or over
    // the limit.)
    std::optional<HttpRefusal> refusal(const http::Request& request) const;

    bool tls() const noexcept { return mTls; }
    // "http://" or "https://" and the first host name: where the page is.
    std::string url() const;

    // The headers of every response: a strict content security policy (nothing but the
    // page's own files, no inline script or style, no framing), no sniffing, no referrer, no
    // caching.
    static http::Fields responseHeaders();

private:
    std::string scheme() const;

    const std::vector<std::string> mHostNames;
    const bool mTls;
};

}  // namespace cs2host::serve
