// One request as the server received it, whole: its method, path and query, its header fields
// in the order they came, its body and the address of the client. A plain value, made by the
// server for one handler call and read by it on the connection's thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cs2host::serve::http {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string path;   // the target up to its '?'
    std::string query;  // what follows the '?', without it
    Fields fields;
    std::string body;
    std::string peer;  // the client's address, numeric ("127.0.0.1", "::1")

    // The value of the first field of that name (in any case); empty where there is none.
    std::string field(std::string_view name) const;
    // Every value of the fields of that name, in order.
    std::vector<std::string> values(std::string_view name) const;
    std::size_t count(std::string_view name) const { return values(name).size(); }
    bool has(std::string_view name) const { return count(name) != 0; }
};

}  // namespace cs2host::serve::http
