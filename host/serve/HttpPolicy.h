// What every request to the settings page must satisfy before a handler sees it, and what
// every response carries. Immutable once made, thread-safe.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

#include "host/serve/RequestFrame.h"

namespace cs2host::serve {

struct HttpRefusal {
    int status;
    std::string message;
};

class HttpPolicy {
public:
    // A line of the head (the request line included) 8 KiB with its end, as the library
    // takes it; the header lines 16 KiB; the body 8 MiB.
    static constexpr FrameLimits kLimits{8 * 1024, 16 * 1024, 8 * 1024 * 1024};

    // hostNames: what the Host header may say (host/serve/ListenAddress.h).
    HttpPolicy(std::vector<std::string> hostNames, bool tls);

    // Why request is refused; nothing when it may pass. A request is refused when it names its
    // Host more than once or another address than the one served (a page of another site
    // reached through a name made to point here, DNS rebinding), when its method is none the
    // page uses, when its body comes in chunks, of a length not given once or over the limit,
    // and, for a change (POST), when its Origin is not the page's own or its body is not JSON.
    std::optional<HttpRefusal> refusal(const httplib::Request& request) const;
    // Why a request whose head is refused as kind says (a header line or the header too large,
    // a header line malformed) is refused.
    static HttpRefusal headRefusal(RequestFrame::Kind kind);

    bool tls() const noexcept { return mTls; }
    // "http://" or "https://" and the first host name: where the page is.
    std::string url() const;

    // The headers of every response: a strict content security policy (nothing but the
    // page's own files, no inline script or style, no framing), no sniffing, no referrer, no
    // caching.
    static httplib::Headers responseHeaders();

private:
    std::string scheme() const;

    const std::vector<std::string> mHostNames;
    const bool mTls;
};

}  // namespace cs2host::serve
