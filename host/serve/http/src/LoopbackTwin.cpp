#include "host/serve/http/src/LoopbackTwin.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace cs2host::serve::http {

namespace {

// The twin of the loopback address bound, at its port; its family 0 for any other address.
sockaddr_storage twinOf(const sockaddr_storage& bound) {
    sockaddr_storage twin{};
    if (bound.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(bound);
        if (ipv4.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return twin;
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(twin);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_loopback;
        ipv6.sin6_port = ipv4.sin_port;
    } else if (bound.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(bound);
        if (!IN6_IS_ADDR_LOOPBACK(&ipv6.sin6_addr)) return twin;
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(twin);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ipv4.sin_port = ipv6.sin6_port;
    }
    return twin;
}

}  // namespace

LoopbackTwin::LoopbackTwin(int listening) {
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return;
    const sockaddr_storage twin = twinOf(bound);
    if (twin.ss_family == 0) return;
    mSocket = ::socket(twin.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mSocket < 0) {
        mOurs = errno == EAFNOSUPPORT;
        return;
    }
    const int only = 1;
    if (twin.ss_family == AF_INET6) ::setsockopt(mSocket, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    const socklen_t twinSize = twin.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // Without SO_REUSEADDR: a server that asks for the address with it is refused all the same.
    if (::bind(mSocket, reinterpret_cast<const sockaddr*>(&twin), twinSize) == 0) {
        mOurs = true;
        return;
    }
    // No such address here: localhost cannot reach another server there either.
    mOurs = errno == EADDRNOTAVAIL;
    ::close(mSocket);
    mSocket = -1;
}

LoopbackTwin::~LoopbackTwin() {
    if (mSocket >= 0) ::close(mSocket);
}

}  // namespace cs2host::serve::http
