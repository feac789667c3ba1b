/*
 * Asks the kernel who is at the other end of a socket and cuts that address down to bytes that
 * compare as a key: four for IPv4, nine for IPv6, so that the two families never share a group.
 */
#include "host/serve/PeerGroup.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace cs2host::serve {

namespace {

constexpr std::size_t kIpv4Bytes = 4;
constexpr std::size_t kNetworkBytes = 8;  // an IPv6 /64

}  // namespace

std::string peerGroup(int socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    if (address.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        return std::string(reinterpret_cast<const char*>(&ipv4.sin_addr), kIpv4Bytes);
    }
    if (address.ss_family != AF_INET6) return {};
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
    const auto* bytes = reinterpret_cast<const char*>(&ipv6.sin6_addr);
    // An IPv4 address written as IPv6 is the IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&ipv6.sin6_addr)) return std::string(bytes + 12, kIpv4Bytes);
    // 2001:db8:1:2::5 and 2001:db8:1:2::9 both give 20 01 0d b8 00 01 00 02, then '6'.
    return std::string(bytes, kNetworkBytes) + '6';
}

}  // namespace cs2host::serve
