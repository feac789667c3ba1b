#include "host/serve/http/src/Dispatch.h"

namespace cs2host::serve::http {

namespace {

constexpr const char* kNoSuchPage = "no such page";

}  // namespace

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
