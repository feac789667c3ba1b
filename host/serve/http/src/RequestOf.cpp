#include "host/serve/http/src/RequestOf.h"

namespace cs2host::serve::http {

Request requestOf(const boost::beast::http::request<boost::beast::http::string_body>& message,
                  const std::string& peer) {
    Request request;
    request.method = std::string(message.method_string());
    const std::string target(message.target());
    const std::size_t mark = target.find('?');
    request.path = target.substr(0, mark);
    if (mark != std::string::npos) request.query = target.substr(mark + 1);
    for (const auto& field : message) request.fields.emplace_back(field.name_string(), field.value());
    request.peer = peer;
    return request;
}

}  // namespace cs2host::serve::http
