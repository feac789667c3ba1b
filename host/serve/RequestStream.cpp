/*
 * Serves the library's reads from a view of the request that shrinks as it is consumed, and passes
 * its writes to the connection. Both address queries share one helper, which is given getpeername
 * or getsockname.
 */
#include "host/serve/RequestStream.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cs2host::serve {

namespace {

using NameOf = int (*)(int, sockaddr*, socklen_t*);

// The address (numeric, as the library gives it) and port of one end of socket.
void addressOf(int socket, NameOf nameOf, std::string& ip, int& port) {
    // On failure ip and port stay as the caller had them. The numeric flags keep getnameinfo from
    // looking up names, and make service digits that atoi can read.
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (nameOf(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

}  // namespace

// With 10 bytes left and a size of 4, successive calls return 4, 4, 2 and then 0.
ssize_t RequestStream::read(char* ptr, size_t size) {
    const std::size_t taken = std::min(size, mRequest.size());
    std::memcpy(ptr, mRequest.data(), taken);
    mRequest.remove_prefix(taken);
    return static_cast<ssize_t>(taken);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    // Reports the full size or -1, never a partial count.
    return mConnection.send(std::string_view(ptr, size)) ? static_cast<ssize_t>(size) : -1;
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    addressOf(mConnection.socket(), &::getpeername, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    addressOf(mConnection.socket(), &::getsockname, ip, port);
}

}  // namespace cs2host::serve
