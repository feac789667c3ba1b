// What the library reads one request from and writes its answer to: the request, framed and
// received whole before (RequestFrame), from memory, so that no read of the library waits for
// a client; the answer to the connection. Lives for one request, on its connection's thread.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "host/serve/Connection.h"

namespace cs2host::serve {

class RequestStream : public httplib::Stream {
public:
    // request: its bytes, no more; they outlive the stream.
    RequestStream(Connection& connection, std::string_view request) : mConnection(connection), mRequest(request) {}

    bool is_readable() const override { return !mRequest.empty(); }
    bool is_writable() const override { return mConnection.writable(); }
    // Past the request's end, nothing: its end as the client's.
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return mConnection.socket(); }

private:
    Connection& mConnection;
    std::string_view mRequest;
};

}  // namespace cs2host::serve
