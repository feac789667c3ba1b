/*
 * Splits the --listen text into host and port, resolves the host to tell whether it is loopback,
 * and builds the names a Host header may carry. Parsing asks the system's resolver, so it can
 * block. Port 0 passes; authority and hostNames take the port as an argument of its own, so that
 * the caller can give the one really bound.
 */
#include "host/serve/ListenAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "host/ExitCode.h"

namespace cs2host::serve {

namespace {

constexpr const char* kLocalhost = "localhost";
constexpr int kLastPort = 65535;

[[noreturn]] void refuse(const std::string& text, const std::string& why) {
    throw HostError(Usage, "--listen " + text + ": " + why);
}

bool isLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    return address->sa_family == AF_INET6 &&
           IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// Every address of the machine: 0.0.0.0, ::, or 0.0.0.0 as an IPv6 address maps it.
bool isWildcard(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (address->sa_family != AF_INET6) return false;
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // A mapped address, ::ffff:a.b.c.d, keeps its IPv4 part in bytes 12 to 15 of 16.
    constexpr std::size_t kMappedAt = 12;
    return IN6_IS_ADDR_UNSPECIFIED(&ip) ||
           (IN6_IS_ADDR_V4MAPPED(&ip) &&
            std::all_of(ip.s6_addr + kMappedAt, ip.s6_addr + 16, [](unsigned char byte) { return byte == 0; }));
}

int portOf(const std::string& text, const std::string& digits) {
    // At most five digits, so std::stoi cannot overflow: 70000 gets past this test and is refused
    // by the next, 123456 is refused here.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        refuse(text, "the port \"" + digits + "\" is not a number from 0 to 65535");
    const int port = std::stoi(digits);
    if (port > kLastPort) refuse(text, "the port " + digits + " is beyond 65535");
    return port;
}

// Whether every address host stands for is a loopback one; refuses a host that stands for
// none, or for every address.
bool resolvesToLoopback(const std::string& text, const std::string& host) {
    addrinfo hints{};
    // One socket type, so that an address is not listed again for each type; the family stays open
    // to IPv4 and IPv6.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0)
        refuse(text, "\"" + host + "\" is no address this machine can listen at (" + gai_strerror(error) + ")");
    // Frees the list also when refuse throws inside the loop.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, &freeaddrinfo);
    bool loopback = true;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (isWildcard(entry->ai_addr))
            refuse(text, "name the one address the page is opened at, not every address of the machine");
        // One address that is not loopback settles it as false, but the loop goes on, since a
        // later entry may still be a wildcard to refuse.
        loopback = loopback && isLoopback(entry->ai_addr);
    }
    return loopback;
}

}  // namespace

ListenAddress parseListenAddress(const std::string& text) {
    // The last colon, as an IPv6 address has its own: "[::1]:8631" splits into "[::1]" and "8631".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) refuse(text, "not of the form ADDR:PORT");
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) refuse(text, "an IPv6 address is written in brackets: [::1]:8631");
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        refuse(text, "an IPv6 address is written in brackets: [::1]:8631");
    }
    // The port is checked before the host is resolved, so a bad port costs no lookup.
    ListenAddress address{host, portOf(text, text.substr(colon + 1)), false};
    address.loopback = resolvesToLoopback(text, host);
    return address;
}

std::string authority(const std::string& host, int port) {
    const std::string named = host.find(':') == std::string::npos ? host : '[' + host + ']';
    return named + ':' + std::to_string(port);
}

std::vector<std::string> hostNames(const ListenAddress& address, int port, bool localhostIsOurs) {
    // The address's own name stays first: HttpPolicy builds the page's URL from the front of this
    // list.
    std::vector<std::string> names{authority(address.host, port)};
    if (localhostIsOurs && address.host != kLocalhost) names.push_back(authority(kLocalhost, port));
    return names;
}

}  // namespace cs2host::serve
