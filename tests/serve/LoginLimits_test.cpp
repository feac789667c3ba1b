// The bounds of logins on a clock the test moves: the waits after failed logins, their
// ceiling, tries sent at once, the addresses and sessions kept, and when an idle session ends.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/serve/LoginSessions.h"
#include "host/serve/LoginThrottle.h"

namespace {

using cs2host::serve::Clock;
using cs2host::serve::LoginSessions;
using cs2host::serve::LoginThrottle;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The clock is read once; the tests reach later moments by adding to this one, so none of them
// sleeps.
const Clock::time_point kStart = Clock::now();

// A wrong password tried at now: the wait it earns.
milliseconds failedTry(LoginThrottle& throttle, const std::string& address, Clock::time_point now) {
    // Every failed() here follows an admit() that let the try through, as admit() is what counts a
    // try; a caller must therefore have moved now past any earlier wait.
    EXPECT_EQ(throttle.admit(address, now).count(), 0) << "let through";
    return throttle.failed(address, now);
}

// Failures 1 to 4 earn no wait and the 5th earns 1000 ms. Doubling reaches 512000 at the 14th; the
// 15th would earn 1024000 and is held at 900000.
TEST(LoginThrottle, WaitsDoubleAfterTheFifthFailureUpToTheCeiling) {
    LoginThrottle throttle;
    Clock::time_point now = kStart;
    std::vector<long> waits;
    for (int failure = 1; failure <= 20; ++failure) {
        const milliseconds wait = failedTry(throttle, "192.0.2.7", now);
        waits.push_back(static_cast<long>(wait.count()));
        if (wait.count() > 0) {
            // Asked one millisecond before the end, admit() returns just what is left. Had this
            // refused try counted, the later waits would run ahead of the expected list.
            EXPECT_EQ(throttle.admit("192.0.2.7", now + wait - milliseconds(1)), milliseconds(1))
                << "refused, and not counted, until the wait is over";
        }
        // The clock stops exactly at the end of the wait, where the next try must already be let
        // through.
        now += wait;
    }
    const std::vector<long> expected = {0,     0,      0,      0,      1000,   2000,   4000,   8000,   16000,  32000,
                                        64000, 128000, 256000, 512000, 900000, 900000, 900000, 900000, 900000, 900000};
    EXPECT_EQ(waits, expected);
    EXPECT_EQ(throttle.admit("192.0.2.8", now).count(), 0) << "another address waits for nothing";
    throttle.succeeded("192.0.2.7");
    EXPECT_EQ(failedTry(throttle, "192.0.2.7", now).count(), 0) << "a login forgets the failures";
}

TEST(LoginThrottle, TriesSentAtOnceAreCountedBeforeTheirPasswordsAreChecked) {
    LoginThrottle throttle;
    int letThrough = 0;
    // No failed() comes between these calls, so admit() alone has to hold back the tries beyond
    // the free ones.
    for (int i = 0; i < 40; ++i) letThrough += throttle.admit("192.0.2.7", kStart).count() == 0 ? 1 : 0;
    EXPECT_EQ(letThrough, LoginThrottle::kFreeFailures);
    // Their checks end later, one after the other: the wait runs from the last.
    const Clock::time_point checked = kStart + seconds(3);
    // The failures are reported three seconds after the tries. A wait counted from kStart would be
    // over by then, and the next check would see 0.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) throttle.failed("192.0.2.7", checked);
    EXPECT_EQ(throttle.admit("192.0.2.7", checked + LoginThrottle::kFirstWait - milliseconds(1)), milliseconds(1));
    EXPECT_EQ(throttle.admit("192.0.2.7", checked + LoginThrottle::kFirstWait).count(), 0);
}

TEST(LoginThrottle, ATryWithdrawnCountsNothing) {
    LoginThrottle throttle;
    Clock::time_point now = kStart;
    // The first four failures add nothing to now and the fifth adds its wait, so the clock ends
    // where a sixth try may go through.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) now += failedTry(throttle, "192.0.2.7", now);
    ASSERT_EQ(throttle.admit("192.0.2.7", now).count(), 0);
    throttle.withdrawn("192.0.2.7");
    // The sixth failure earns twice the first wait; had the withdrawn try still counted, this
    // would be four times.
    EXPECT_EQ(failedTry(throttle, "192.0.2.7", now), 2 * LoginThrottle::kFirstWait)
        << "let through again at once, and the failure after it is the sixth, not the seventh";
}

TEST(LoginThrottle, AFullTableGivesUpAnAddressWhoseWaitEndedNotOneThatWaits) {
    LoginThrottle throttle;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) failedTry(throttle, "waits", kStart);
    const milliseconds wait = throttle.admit("waits", kStart);
    ASSERT_GT(wait.count(), 0);
    // Twice as many addresses as the table holds, each with a single failure and so no wait, which
    // makes them the ones to give up.
    for (std::size_t i = 0; i < 2 * LoginThrottle::kMostAddresses; ++i)
        failedTry(throttle, "other " + std::to_string(i), kStart);
    // An entry that had been dropped would answer 0 here.
    EXPECT_EQ(throttle.admit("waits", kStart), wait);
}

TEST(LoginSessions, AnIdleSessionEndsAtItsIdleTimeAndAUseKeepsItAlive) {
    LoginSessions sessions(seconds(60));
    const LoginSessions::Opened opened = sessions.open(kStart);
    EXPECT_EQ(opened.token.size(), 43u);
    EXPECT_NE(opened.token, opened.csrf);
    // This use moves the start of the idle time to +60, which is why the session still lives at
    // +120.
    EXPECT_EQ(sessions.use(opened.token, kStart + seconds(60)), opened.csrf) << "idle for exactly the idle time";
    EXPECT_TRUE(sessions.alive(opened.token, kStart + seconds(120)));
    EXPECT_FALSE(sessions.alive(opened.token, kStart + seconds(121))) << "alive() is no use";
    // One second after the last use would be in time, so the refusal shows that the session found
    // over at +121 stays ended.
    EXPECT_FALSE(sessions.use(opened.token, kStart + seconds(61)));
    EXPECT_FALSE(sessions.use("not a token", kStart));
}

TEST(LoginSessions, ANewSessionBeyondTheLimitEndsTheOneIdleLongest) {
    LoginSessions sessions(seconds(3600));
    std::vector<LoginSessions::Opened> opened;
    std::set<std::string> tokens;
    // Opened one second apart, the sessions have been idle in the order of their index.
    for (std::size_t i = 0; i < LoginSessions::kMostSessions; ++i) {
        opened.push_back(sessions.open(kStart + seconds(i)));
        tokens.insert(opened.back().token);
    }
    EXPECT_EQ(tokens.size(), LoginSessions::kMostSessions) << "every token differs";
    // This makes the second session, opened at +1, the one idle longest when the next is opened.
    ASSERT_TRUE(sessions.use(opened[0].token, kStart + seconds(100)));
    sessions.open(kStart + seconds(101));
    EXPECT_TRUE(sessions.alive(opened[0].token, kStart + seconds(101))) << "used last, kept";
    EXPECT_FALSE(sessions.alive(opened[1].token, kStart + seconds(101))) << "idle longest, ended";
    EXPECT_TRUE(sessions.alive(opened[2].token, kStart + seconds(101)));
}

}  // namespace
