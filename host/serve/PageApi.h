// The settings page's routes: its files, the login and logout, and the API the page works
// through (its data, saves, the stream of live changes). Every API route but the login needs
// a live session; every change also needs the session's CSRF token in the X-CSRF-Token
// header (HttpPolicy has checked its Origin before). Changes are recorded with the command
// "serve ADDRESS" (a save) or "serve ADDRESS undo", ADDRESS being the browser's. Answers are JSON; a refusal is
// {"message": ...}. Made once before the server runs; its handlers run on the server's
// threads. The open pages learn of a save or an undo, as of any change, through the store's
// watch.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

#include "host/serve/BoundedServer.h"
#include "host/serve/HttpPolicy.h"
#include "host/serve/LiveEvents.h"
#include "host/serve/LoginSessions.h"
#include "host/serve/LoginThrottle.h"
#include "host/serve/SettingsService.h"

namespace cs2host::serve {

class PageApi {
public:
    PageApi(const HttpPolicy& policy, SettingsService& settings, LiveEvents& events, LoginSessions& sessions,
            std::string passwordFile);

    // Routes every request of server through the policy and to its handler.
    void install(BoundedServer& server);

private:
    struct SignedIn {
        std::string token;
        std::string csrf;
    };
    using Handler = void (PageApi::*)(const httplib::Request&, httplib::Response&, const SignedIn&);

    // Runs handler for a request of a live session (with the session's CSRF token, for a
    // change), else refuses it.
    httplib::Server::Handler signedIn(Handler handler);

    // Answers the failure a handler raised: a usage error as 400 with its message, anything
    // else with its detail told to serve's own messages and, to the client, only what it may
    // know.
    void answerFailure(const httplib::Request& request, httplib::Response& response, std::exception_ptr raised);

    void page(const httplib::Request& request, httplib::Response& response, const std::string& name);
    void login(const httplib::Request& request, httplib::Response& response);
    void logout(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void session(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void data(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void save(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void events(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void history(const httplib::Request& request, httplib::Response& response, const SignedIn& session);
    void undo(const httplib::Request& request, httplib::Response& response, const SignedIn& session);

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
