// Where serve listens: ADDR:PORT as a person gives it (an IPv4 address, an IPv6 address in
// brackets, or a host name), whether it is a loopback address, and the names the Host header
// may give for it, so that a page reached through another name (DNS rebinding) is refused.
// Plain values, stateless functions.
#pragma once

#include <string>
#include <vector>

namespace cs2host::serve {

inline constexpr const char* kDefaultListen = "127.0.0.1:8631";

struct ListenAddress {
    std::string host;  // as given, without brackets
    int port = 0;      // 0: any free port, chosen when the server binds
    bool loopback = false;
};

// HostError (Usage) for a text that is not ADDR:PORT, a port beyond 65535, a host name that
// does not resolve, or an address that stands for every address (0.0.0.0, ::), which a
// browser cannot name.
ListenAddress parseListenAddress(const std::string& text);

// host:port as a Host header names it ("[::1]:8631" for an IPv6 address).
std::string authority(const std::string& host, int port);

// What the Host header may say for the address bound at port: its own authority, and also
// localhost's where localhost reaches this server alone.
std::vector<std::string> hostNames(const ListenAddress& address, int port, bool localhostIsOurs);

}  // namespace cs2host::serve
