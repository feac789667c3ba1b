// What every request to the settings page must satisfy before a handler sees it, and what
// every response carries. A request is refused when its header is too large, when its Host
// header names another address than the one served (a page of another site reached through
// a name made to point here, DNS rebinding), when its method is none the page uses, and,
// for a change (POST), when its Origin is not the page's own or its body is not JSON.
// Immutable once made, thread-safe.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

namespace cs2host::serve {

struct HttpRefusal {
    int status;
    std::string message;
};

class HttpPolicy {
public:
    static constexpr std::size_t kLargestHeader = 16 * 1024;
    static constexpr std::size_t kLargestBody = 8 * 1024 * 1024;

    // hostNames: what the Host header may say (host/serve/ListenAddress.h).
    HttpPolicy(std::vector<std::string> hostNames, bool tls);

    // Why request is refused; nothing when it may pass.
    std::optional<HttpRefusal> refusal(const httplib::Request& request) const;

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
