/*
 * Sorts a stored exception into a status, a text and two flags on who may read it, and writes
 * failures to standard error. The sorting rethrows the exception and lets the catch clauses
 * choose; raisedText then works on the exception in flight, so it has to be called from inside a
 * handler.
 */
#include "host/serve/RaisedFailure.h"

#include <sstream>

#include "host/ExitCode.h"
#include "host/Failures.h"
#include "host/serve/MessageLine.h"
#include "persist/StoreError.h"
#include "persist/StoreFiles.h"

namespace cs2host::serve {

namespace {

// What the exception being handled says, as the host's messages say it, without their prefix.
std::string raisedText() {
    std::ostringstream report;
    reportCurrentException(report);
    std::string text = report.str();
    if (text.rfind(kMessagePrefix, 0) == 0) text.erase(0, std::char_traits<char>::length(kMessagePrefix));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

RaisedFailure failureOf(std::exception_ptr raised) {
    try {
        // raised must not be null. The first clause that matches wins, so a derived type's clause
        // has to stay above its base's.
        std::rethrow_exception(raised);
    } catch (const HostError& refused) {
        const bool usage = refused.code() == Usage;
        return {usage ? 400 : 500, refused.what(), true, usage};
    } catch (const kez::ctlrsvc::persistlib::StoreFilesChanged& replaced) {
        return {503, replaced.what(), true, true};
    } catch (const kez::ctlrsvc::persistlib::StoreError&) {
        return {500, raisedText(), true, false};
    } catch (...) {
        return {500, raisedText(), false, false};
    }
}

void logFailure(const http::Request& request, const std::string& detail) {
    sayOnStandardError(request.peer + ' ' + request.method + ' ' + request.path + " failed: " + detail + '\n');
}

}  // namespace cs2host::serve
