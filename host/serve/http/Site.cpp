#include "host/serve/http/Site.h"

namespace cs2host::serve::http {

namespace {

constexpr const char* kHead = "HEAD";
constexpr const char* kGet = "GET";
constexpr const char* kNoSuchPage = "no such page";

}  // namespace

void Routes::add(const std::string& method, const std::string& path, Handler handler) {
    mHandlers[{method, path}] = std::move(handler);
}

const Handler* Routes::find(const std::string& method, const std::string& path) const {
    const auto found = mHandlers.find({method == kHead ? kGet : method, path});
    return found == mHandlers.end() ? nullptr : &found->second;
}

Answer refusalOf(const Site& site, int status, const std::string& message) {
    Answer answer;
    answer.fields = site.everyAnswer;
    site.refusal(answer, status, message);
    return answer;
}

Answer answerOf(const Site& site, const Request& request) {
    Answer answer;
    answer.fields = site.everyAnswer;
    try {
        if (!site.screen || !site.screen(request, answer)) {
            if (const Handler* handler = site.routes.find(request.method, request.path))
                (*handler)(request, answer);
            else
                site.refusal(answer, 404, kNoSuchPage);
        }
    } catch (...) {
        answer = Answer{};
        answer.fields = site.everyAnswer;
        site.failure(request, answer, std::current_exception());
    }
    if (site.answered) site.answered(request, answer);
    return answer;
}

}  // namespace cs2host::serve::http
