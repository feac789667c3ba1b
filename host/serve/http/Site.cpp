/*
 * Keeps handlers in a map by exact method and path; adding the same pair again replaces the
 * handler, and HEAD is looked up as GET.
 */
#include "host/serve/http/Site.h"

namespace cs2host::serve::http {

namespace {

constexpr const char* kHead = "HEAD";
constexpr const char* kGet = "GET";

}  // namespace

void Routes::add(const std::string& method, const std::string& path, Handler handler) {
    mHandlers[{method, path}] = std::move(handler);
}

const Handler* Routes::find(const std::string& method, const std::string& path) const {
    const auto found = mHandlers.find({method == kHead ? kGet : method, path});
    // Points into the map, so it holds only while the Routes does.
    return found == mHandlers.end() ? nullptr : &found->second;
}

}  // namespace cs2host::serve::http
