// The settings page's routes: its files, the login and logout, and the API the page works
// through (its data, saves, the stream of live changes). Every API route but the login needs
// a live session; every change also needs the session's CSRF token in the X-CSRF-Token
// header (HttpPolicy has checked its Origin before). Changes are recorded with the command
// "serve ADDRESS" (a save) or "serve ADDRESS undo", ADDRESS being the browser's. Answers are JSON; a refusal is
// {"message": ...}. Made once before the server runs; its handlers run on the server's
// threads. The open pages learn of a save or an undo, as of any change, through the store's
// watch.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "host/serve/HttpPolicy.h"
#include "host/serve/LiveEvents.h"
#include "host/serve/LoginSessions.h"
#include "host/serve/LoginThrottle.h"
#include "host/serve/SettingsService.h"
#include "host/serve/http/Site.h"

namespace cs2host::serve {

class PageApi {
public:
    PageApi(const HttpPolicy& policy, SettingsService& settings, LiveEvents& events, LoginSessions& sessions,
            std::string passwordFile);

    // Routes every request of site through the policy and to its handler.
    void install(http::Site& site);

private:
    struct SignedIn {
        std::string token;
        std::string csrf;
    };
    using Handler = void (PageApi::*)(const http::Request&, http::Answer&, const SignedIn&);

    // Runs handler for a request of a live session (with the session's CSRF token, for a
    // change), else refuses it.
    http::Handler signedIn(Handler handler);

    // Answers the failure a handler raised: a usage error as 400 with its message, anything
    // else with its detail told to serve's own messages and, to the client, only what it may
    // know.
    void answerFailure(const http::Request& request, http::Answer& response, std::exception_ptr raised);

    void page(const http::Request& request, http::Answer& response, const std::string& name);
    void login(const http::Request& request, http::Answer& response);
    void logout(const http::Request& request, http::Answer& response, const SignedIn& session);
    void session(const http::Request& request, http::Answer& response, const SignedIn& session);
    void data(const http::Request& request, http::Answer& response, const SignedIn& session);
    void save(const http::Request& request, http::Answer& response, const SignedIn& session);
    void events(const http::Request& request, http::Answer& response, const SignedIn& session);
    // Streams the page's data to a page, from first on, until the stream or the session ends,
    // the stream is displaced or refused, or the server stops; on a thread of the streams.
    void follow(http::EventStream& stream, const std::string& token, LiveEvents::Ticket ticket, std::uint64_t seen,
                const std::shared_ptr<const std::string>& first);
    void history(const http::Request& request, http::Answer& response, const SignedIn& session);
    void undo(const http::Request& request, http::Answer& response, const SignedIn& session);

    const HttpPolicy& mPolicy;
    SettingsService& mSettings;
    LiveEvents& mEvents;
    LoginSessions& mSessions;
    LoginThrottle mThrottle;
    // Logins taken in at once: one has its password checked (some 50 ms of a core and 64 MiB),
    // the others wait for their turn. One more is told at once to come again, so that logins
    // sent from many addresses at once hold none up for long.
    static constexpr std::size_t kLoginsAtOnce = 8;
    std::atomic<std::size_t> mLoginsTaken{0};
    const std::string mPasswordFile;
};

}  // namespace cs2host::serve
