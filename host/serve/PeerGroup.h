// The group of addresses that a client's connections count against: its IPv4 address, or the
// /64 network of its IPv6 one (a single site is given a whole /64, and may use any address in
// it). Plain values, no state.
#pragma once

#include <string>

namespace cs2host::serve {

// The group of the peer of socket, as bytes; empty where the socket has no peer address.
std::string peerGroup(int socket);

}  // namespace cs2host::serve
