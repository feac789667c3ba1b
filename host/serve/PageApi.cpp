/*
 * Turns the settings page's HTTP requests into calls on the password check, the sessions, the
 * settings and the live changes, and the results into JSON answers or an event stream. A request
 * is screened by the policy and then routed; the API routes other than the login go through a
 * wrapper that finds the session before the handler runs. What a handler throws is turned into an
 * answer in one place, which decides how much the client is told. Handlers on several threads
 * share the login throttle and the count of logins taken in.
 */
#include "host/serve/PageApi.h"

#include "host/ExitCode.h"
#include "host/Failures.h"
#include "host/Values.h"
#include "host/serve/MessageLine.h"
#include "host/serve/PageData.h"
#include "host/serve/PageFiles.h"
#include "host/serve/PasswordFile.h"
#include "host/serve/RaisedFailure.h"
#include "host/serve/Replies.h"
#include "host/serve/RequestBody.h"
#include "host/serve/Secrets.h"
#include "host/serve/http/HeldPlace.h"

namespace cs2host::serve {

namespace {

using http::Request;
using Response = http::Answer;

constexpr const char* kCsrfHeader = "X-CSRF-Token";
constexpr const char* kLoginPage = "login.html";
constexpr const char* kSettingsPage = "settings.html";
// A stream looks this often whether its session is still alive and the server still runs,
// and sends a comment when it has sent nothing for kQuietest, so that a page that went away
// is noticed.
constexpr std::chrono::milliseconds kStreamLook{500};
constexpr std::chrono::seconds kQuietest{15};
// What a client is told of a failure whose detail goes to serve's own messages only.
constexpr const char* kPasswordUnchecked =
    "cannot check the password: the messages of cs2-host serve say why, and what to do";
constexpr const char* kRequestFailed = "the request failed: the messages of cs2-host serve say why";
constexpr const char* kLargeNeedsSession = "a request larger than 64 KiB is taken only from a page logged in";
// The files anyone may fetch: the login page and what it needs.
constexpr const char* kIcon = "icon.svg";
constexpr const char* kPublicFiles[] = {"login.js", "page.css", kIcon, "settings.js"};

// Rounded up, so that a client that waits as long as it is told does not come back too early: 1200
// ms gives "2".
std::string seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count());
}

void refuseWait(Response& response, std::chrono::milliseconds wait) {
    response.set("Retry-After", seconds(wait));
    replyJson(response, 429,
              Json{{"message", "too many failed logins from this address: try again in " + seconds(wait) + " s"},
                   {"retryAfter", std::chrono::ceil<std::chrono::seconds>(wait).count()}});
}

// The password of a login's body {"password": "..."}; HostError (Usage) for another body.
std::string passwordOf(const std::string& body) {
    const Json document = parseBody(body, "the login");
    if (!document.is_object() || !document.contains("password") || !document.at("password").is_string())
        throw HostError(Usage, "a login is {\"password\": \"...\"}");
    return document.at("password").get<std::string>();
}

// Lists every refused value at once, so that the page can mark them all after one try. One refusal
// reads "1 value is not allowed", two "2 values are not allowed".
Json refusalsJson(const std::vector<Refusal>& refusals) {
    Json list = Json::array();
    for (const Refusal& refusal : refusals) list.push_back(Json{{"name", refusal.name}, {"message", refusal.message}});
    return Json{{"message", "nothing was written: " + std::to_string(refusals.size()) +
                                (refusals.size() == 1 ? " value is" : " values are") + " not allowed"},
                {"errors", std::move(list)}};
}

// Gives each conflict both sides, the value the request asked for and the stored reading with its
// version.
Json conflictsJson(const std::vector<Conflict>& conflicts) {
    Json list = Json::array();
    for (const Conflict& conflict : conflicts)
        list.push_back(Json{{"name", conflict.setting->name},
                            {"yours", jsonValue(*conflict.setting, conflict.yours)},
                            {"stored", settingJson(conflict.stored, conflict.version)}});
    return Json{{"message", "nothing was written: " + std::to_string(conflicts.size()) +
                                (conflicts.size() == 1 ? " setting was" : " settings were") +
                                " changed meanwhile by someone else"},
                {"conflicts", std::move(list)}};
}

// One line on standard error for each change asked for and each refusal; never a body, which
// may hold a password.
void log(const Request& request, const Response& response) {
    // A GET that succeeds leaves no line; a POST does whatever its status, and so does any answer
    // from 400 up.
    if (request.method != "POST" && response.status < 400) return;
    sayOnStandardError(request.peer + ' ' + request.method + ' ' + request.path + ' ' +
                       std::to_string(response.status) + '\n');
}

// The whole number of member in the body of an undo, {"through": ID, "newest": ID}; HostError
// (Usage) for another body.
std::int64_t idOf(const Json& document, const char* member) {
    if (!document.is_object() || !document.contains(member) || !document.at(member).is_number_integer())
        throw HostError(Usage,
                        "an undo is {\"through\": ID, \"newest\": ID}: the change to take back with every "
                        "later one, and the newest change the page showed");
    return document.at(member).get<std::int64_t>();
}

// What a stream that newer ones of its session displaced is told before it ends.
std::string displacedJson() {
    return dumpJson(Json{{"message", "not live: newer pages of this browser follow the changes (at most " +
                                         std::to_string(LiveEvents::kMostStreamsPerSession) +
                                         " at once); reload to follow them here"}});
}

std::string recordedCommand(const Request& request) { return "serve " + request.peer; }

// One event of a stream: its type and its data, a line of JSON.
std::string event(const char* type, const std::string& data) {
    // data must hold no line break: in the event stream format a line break ends the field, and
    // the blank line ends the event.
    return std::string("event: ") + type + "\ndata: " + data + "\n\n";
}

}  // namespace

// The policy, settings, events and sessions are kept by reference and must outlive this object;
// only the password file's name is its own.
PageApi::PageApi(const HttpPolicy& policy, SettingsService& settings, LiveEvents& events, LoginSessions& sessions,
                 std::string passwordFile)
    : mPolicy(policy),
      mSettings(settings),
      mEvents(events),
      mSessions(sessions),
      mPasswordFile(std::move(passwordFile)) {}

// Wraps a handler so that it runs only with a live session, whose token and CSRF token it is
// handed. The session is looked up first (401), since the CSRF token to compare with comes from it
// (403 where it differs). The lookup is a use and renews the idle time, even if the CSRF check
// then refuses the request.
http::Handler PageApi::signedIn(Handler handler) {
    return [this, handler](const Request& request, Response& response) {
        const std::string token = sessionCookie(request);
        const auto csrf = token.empty() ? std::nullopt : mSessions.use(token, Clock::now());
        if (!csrf) return refuse(response, 401, "not logged in, or the session ended: log in again");
        if (request.method == "POST" && !sameSecret(request.field(kCsrfHeader), *csrf))
            return refuse(response, 403, "the request lacks the session's token against cross-site requests");
        (this->*handler)(request, response, SignedIn{token, *csrf});
    };
}

void PageApi::page(const Request& request, Response& response, const std::string& name) {
    // Only the settings page asks for a session here; the other names are served to anyone.
    // Opening it counts as a use of the session, and the 303 makes the browser fetch the login
    // page with a GET.
    if (name == kSettingsPage) {
        const std::string token = sessionCookie(request);
        if (token.empty() || !mSessions.use(token, Clock::now())) return response.redirect("/login", 303);
    }
    const EmbeddedFile* file = findPageFile(name);
    if (file == nullptr) return refuse(response, 404, "no such page");
    response.content(std::string(file->bytes), mediaTypeOf(name));
}

// The order matters: the body and the password file are looked at before the throttle, so that a
// malformed login or a missing password costs the address no try. Only then is the try counted, a
// place taken and the slow hash computed, and a session is opened last, once the password has
// matched.
void PageApi::login(const Request& request, Response& response) {
    const std::string password = passwordOf(request.body);
    std::optional<std::string> hash;
    try {
        // Read anew for each login, so that a password set while the server runs counts from the
        // next login on.
        hash = keptHash(mPasswordFile);
    } catch (const HostError& failure) {
        logFailure(request, failure.what());
        return refuse(response, 500, kPasswordUnchecked);
    }
    if (!hash) return refuse(response, 503, "no password is set: cs2-host passwd sets one");
    const std::string& address = request.peer;
    // From here the try is counted as failed, and the ways out below settle it: withdrawn when no
    // place is free, failed for a wrong password, succeeded for the right one.
    const auto wait = mThrottle.admit(address, Clock::now());
    if (wait.count() > 0) return refuseWait(response, wait);
    http::HeldPlace place(mLoginsTaken);
    // Eight logins may be in here at once, one computing and the others waiting in matchesHash.
    // The ninth had no password checked, so its try is taken back.
    if (!place.hold(kLoginsAtOnce)) {
        mThrottle.withdrawn(address);
        response.set("Retry-After", "1");
        return refuse(response, 503, "the server is checking the passwords of other logins: try again in a moment");
    }
    if (!matchesHash(*hash, password)) {
        // The clock is read again because the check, and the wait for other checks before it, took
        // time; the wait earned starts now and not at admit.
        const auto next = mThrottle.failed(address, Clock::now());
        // The first four failures earn no wait: they carry no Retry-After and a retryAfter of 0.
        // The fifth gives 1 in both.
        if (next.count() > 0) response.set("Retry-After", seconds(next));
        return replyJson(
            response, 401,
            Json{{"message", "wrong password"}, {"retryAfter", std::chrono::ceil<std::chrono::seconds>(next).count()}});
    }
    mThrottle.succeeded(address);
    // The session this browser held before is closed, so that a repeated login does not fill the
    // limited number of sessions with abandoned ones.
    const std::string old = sessionCookie(request);
    if (!old.empty()) mSessions.close(old);
    const LoginSessions::Opened opened = mSessions.open(Clock::now());
    setSessionCookie(response, opened.token, mPolicy.tls());
    replyJson(response, 200, Json{{"csrf", opened.csrf}, {"idleSeconds", mSessions.idle().count()}});
}

// Closing the session also ends its open streams: follow finds it no longer alive at its next
// look.
void PageApi::logout(const Request&, Response& response, const SignedIn& session) {
    mSessions.close(session.token);
    clearSessionCookie(response, mPolicy.tls());
    replyJson(response, 200, Json::object());
}

// Hands out the same CSRF token as the login did, so that a page loaded with only the cookie can
// get it and send changes.
void PageApi::session(const Request&, Response& response, const SignedIn& session) {
    replyJson(response, 200, Json{{"csrf", session.csrf}, {"idleSeconds", mSessions.idle().count()}});
}

void PageApi::data(const Request&, Response& response, const SignedIn&) {
    replySharedJson(response, 200, mSettings.shownPageData());
}

// Answers in three steps: 400 if any value is not allowed, before the settings are touched; 409 if
// a setting was changed meanwhile; else 200 with the versions by setting name.
void PageApi::save(const Request& request, Response& response, const SignedIn&) {
    const Edits parsed = parseEdits(request.body);
    if (!parsed.refusals.empty()) return replyJson(response, 400, refusalsJson(parsed.refusals));
    const SaveOutcome outcome = mSettings.save(parsed.edits, recordedCommand(request));
    if (!outcome.conflicts.empty()) return replyJson(response, 409, conflictsJson(outcome.conflicts));
    Json versions = Json::object();
    for (const auto& [setting, version] : outcome.versions) versions[setting->name] = version;
    replyJson(response, 200, Json{{"changed", outcome.changed}, {"versions", std::move(versions)}});
}

void PageApi::history(const Request&, Response& response, const SignedIn&) {
    replyJson(response, 200, mSettings.history());
}

void PageApi::undo(const Request& request, Response& response, const SignedIn&) {
    const Json document = parseBody(request.body, "the undo");
    // Both numbers are read before undo is called, so a body lacking either one changes nothing.
    const UndoOutcome outcome =
        mSettings.undo(idOf(document, "through"), idOf(document, "newest"), recordedCommand(request) + " undo");
    if (outcome.kind != UndoOutcome::Kind::Done) return refuse(response, 409, outcome.message);
    // Put together as text because the page data is JSON text already: it is spliced in whole
    // rather than parsed and written again.
    replyJsonText(response, 200,
                  "{\"undone\":" + dumpJson(Json(outcome.lines)) + ",\"page\":" + *mSettings.pageData() + "}");
}

// Takes the newest change's number before the data. If change 8 arrives between the two, seen is 7
// and the data may already show 8, so the page at worst gets it twice. The other way round, it
// could hold the data of 7 while 8 counted as seen, and miss a change. The place is taken before
// streaming starts, while a plain 503 can still be answered.
void PageApi::events(const Request&, Response& response, const SignedIn& session) {
    const std::uint64_t seen = mEvents.newest();
    const std::shared_ptr<const std::string> first = mSettings.shownPageData();
    const LiveEvents::Ticket ticket = mEvents.join(session.token);
    if (ticket == LiveEvents::kNone) return refuse(response, 503, "too many pages are open for live changes");
    // Runs after this handler has returned, when session is gone, so what it needs is captured by
    // value. follow may have given the place up itself before its last event, so leave must bear
    // being called twice for one ticket.
    response.stream = [this, token = session.token, ticket, seen, first](http::EventStream& stream) {
        follow(stream, token, ticket, seen, first);
        mEvents.leave(ticket);
    };
}

// Each round first looks for a reason to stop, then waits for new data for at most kStreamLook, so
// that a logout or a stop of the server is noticed within about half a second. A send that fails
// ends the stream without a last event, as nobody is left to read it.
void PageApi::follow(http::EventStream& stream, const std::string& token, LiveEvents::Ticket ticket, std::uint64_t seen,
                     const std::shared_ptr<const std::string>& first) {
    Clock::time_point lastSent = Clock::now();
    const auto send = [&](const std::string& text) {
        lastSent = Clock::now();
        return stream.send(text);
    };
    // The stream's place is given up before its end is sent, so that whoever sees the end
    // finds the place free.
    const auto end = [&](const std::string& last) {
        mEvents.leave(ticket);
        send(last);
    };
    // first may be null; the page then gets its first data from the loop.
    if (first && !send(event("settings", *first))) return;
    while (!mEvents.closed()) {
        if (mEvents.displaced(ticket)) return end(event("displaced", displacedJson()));
        if (const auto why = mEvents.refusal(ticket)) return end(event("refused", dumpJson(Json{{"message", *why}})));
        if (!mSessions.alive(token, Clock::now())) return end(event("ended", "{}"));
        // A page that went away gives its place up now, not at the next comment.
        if (!stream.open()) return;
        if (const auto data = mEvents.next(ticket, seen, kStreamLook)) {
            // A line that begins with a colon is a comment, which browsers skip. It goes out at
            // the first look after 15 quiet seconds, and any event sent starts that time anew.
            if (!send(event("settings", *data))) return;
        } else if (Clock::now() - lastSent >= kQuietest && !send(": still here\n\n")) {
            return;
        }
    }
}

// A 400 is the client's own mistake and goes back in full, without a message on the server's side.
// For any other failure the detail is logged first, as the client may get only the general text.
void PageApi::answerFailure(const Request& request, Response& response, std::exception_ptr raised) {
    const RaisedFailure failure = failureOf(raised);
    if (failure.status == 400) return refuse(response, failure.status, failure.message);
    logFailure(request, failure.message);
    // A client that is not logged in learns nothing of this machine; one that is, only what
    // this system says in its own words.
    const std::string token = sessionCookie(request);
    // alive rather than use: a failed request does not renew the session a second time here.
    const bool shown =
        failure.forAnyone || (failure.ownWords && !token.empty() && mSessions.alive(token, Clock::now()));
    refuse(response, failure.status, shown ? failure.message : kRequestFailed);
}

// The functions given to site hold this object's address, so it must outlive the site and stay
// where it is.
void PageApi::install(http::Site& site) {
    // Only looks whether the session lives; the CSRF token is left to signedIn, which runs later
    // with the handler.
    site.admitsLarge = [this](const Request& request, Response& response) {
        const std::string token = sessionCookie(request);
        if (!token.empty() && mSessions.alive(token, Clock::now())) return true;
        refuse(response, 401, kLargeNeedsSession);
        return false;
    };
    site.everyAnswer = HttpPolicy::responseHeaders();
    // True means that the request was refused and response already holds the answer.
    site.screen = [this](const Request& request, Response& response) {
        const auto refusal = mPolicy.refusal(request);
        if (refusal) refuse(response, refusal->status, refusal->message);
        return refusal.has_value();
    };
    site.refusal = &refuse;
    site.answered = &log;
    site.failure = [this](const Request& request, Response& response, std::exception_ptr raised) {
        answerFailure(request, response, raised);
    };
    http::Routes& routes = site.routes;
    routes.add("GET", "/",
               [this](const Request& request, Response& response) { page(request, response, kSettingsPage); });
    routes.add("GET", "/login",
               [this](const Request& request, Response& response) { page(request, response, kLoginPage); });
    // Where a browser looks for an icon when what it shows names none (an answer of JSON).
    routes.add("GET", "/favicon.ico",
               [this](const Request& request, Response& response) { page(request, response, kIcon); });
    for (const char* name : kPublicFiles)
        routes.add("GET", std::string("/") + name,
                   [this, name](const Request& request, Response& response) { page(request, response, name); });
    routes.add("POST", "/api/login", [this](const Request& request, Response& response) { login(request, response); });
    // signedIn asks for the CSRF token only on POST, and log records successes only of POST, so a
    // route that changes anything must be added as POST.
    routes.add("POST", "/api/logout", signedIn(&PageApi::logout));
    routes.add("GET", "/api/session", signedIn(&PageApi::session));
    routes.add("GET", "/api/settings", signedIn(&PageApi::data));
    routes.add("POST", "/api/save", signedIn(&PageApi::save));
    routes.add("GET", "/api/events", signedIn(&PageApi::events));
    routes.add("GET", "/api/history", signedIn(&PageApi::history));
    routes.add("POST", "/api/undo", signedIn(&PageApi::undo));
}

}  // namespace cs2host::serve
