// The transport holds each request to its limits and its time: a head that never ends is cut
// off unanswered, a silent client is let go, and a head or body over its limit is refused with
// its status before the rest is sent.
#include "TransportFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace cs2test {

namespace {

using TransportRequests = TransportTest;

const std::string kHost = "Host: here\r\n";

// Each line in fields brings its own line end; the blank line added here completes the head, so an
// empty fields gives a whole request.
std::string head(const std::string& fields) { return "GET /hello HTTP/1.1\r\n" + kHost + fields + "\r\n"; }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST_F(TransportRequests, AHeadThatNeverEndsIsCutOffUnansweredAtTheRequestsDeadline) {
    serve();
    RawClient client(port());
    const auto start = Clock::now();
    // A line more than twice as often as the idle time: only the request's deadline ends it.
    ASSERT_TRUE(client.send("GET /hello HTTP/1.1\r\n" + kHost));
    // At 6 bytes every 100 ms the header lines reach only some 60 bytes by 800 ms, so no size
    // limit ends the head first. The 5 s bound stops the loop if the server never closes.
    while (client.send("X: 1\r\n") && secondsSince(start) < 5 && !client.closedByServer())
        std::this_thread::sleep_for(100ms);
    // Taken before the read below, whose waiting would otherwise count towards the upper bound.
    const double took = secondsSince(start);
    EXPECT_TRUE(client.readUntilClosed(1s));
    EXPECT_EQ(client.received, "") << "cut off unanswered";
    EXPECT_GE(took, 0.7) << "the request's time is 800 ms";
    EXPECT_LT(took, 2.0);
}

TEST_F(TransportRequests, AClientThatSendsNothingIsLetGoAfterTheIdleTime) {
    serve();
    // Once on a fresh connection and once on one kept open after an answer.
    for (const bool answeredOnce : {false, true}) {
        RawClient client(port());
        if (answeredOnce) {
            ASSERT_TRUE(client.send(head("")));
            ASSERT_EQ(statusOf(client.readSome(4096, 1s)), 200);
        }
        // The server's wait may begin slightly before this moment, hence a floor of 0.3 s under
        // the 400 ms.
        const auto start = Clock::now();
        EXPECT_TRUE(client.readUntilClosed(2s)) << answeredOnce;
        EXPECT_GE(secondsSince(start), 0.3) << answeredOnce;
        EXPECT_LT(secondsSince(start), 0.75) << "the idle time (400 ms), not the request's: " << answeredOnce;
    }
}

TEST_F(TransportRequests, AHeadOrBodyOverItsLimitIsRefusedBeforeTheRestComes) {
    serve();
    // The limits: a line 64 bytes with its end, the header lines 256, a body 100.
    const std::string atTheLine = "X: " + std::string(59, 'x') + "\r\n";
    // 3 + 60 + 2 = 65 bytes, one too many; with 59 the line above is exactly 64.
    const std::string overTheLine = "X: " + std::string(60, 'x') + "\r\n";
    std::string overTheHeader;
    // Each line is 4 + 54 + 2 = 60 bytes, within a line's 64, but five make 300, so only their sum
    // breaks a limit.
    for (int i = 0; i < 5; ++i) overTheHeader += "X" + std::to_string(i) + ": " + std::string(54, 'x') + "\r\n";
    const std::string post = "POST /size HTTP/1.1\r\n" + kHost;
    struct Case {
        const char* what;
        std::string sent;
        int status;
    };
    // The unended line already has 65 bytes, and the body of 101 is only announced: a server
    // waiting for the rest could not refuse them. The long request line is 5 + 60 + 11 = 76 bytes.
    const Case cases[] = {
        {"a header line at the limit", head(atTheLine), 200},
        {"a header line over it", head(overTheLine), 431},
        {"a line over it that never ends", "GET /hello HTTP/1.1\r\n" + kHost + "X: " + std::string(62, 'x'), 431},
        {"the header lines over theirs", head(overTheHeader), 431},
        {"a request line over a line", "GET /" + std::string(60, 'a') + " HTTP/1.1\r\n" + kHost + "\r\n", 414},
        {"a body at the limit", post + "Content-Length: 100\r\n\r\n" + std::string(100, 'b'), 200},
        {"a body over it, not sent", post + "Content-Length: 101\r\n\r\n", 413},
        {"a body in chunks", post + "Transfer-Encoding: chunked\r\n\r\n", 411},
        {"two lengths", post + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nb", 400},
        {"a blank in a name", head("Host : elsewhere\r\n"), 400},
        {"a lone carriage return", head("X: a\rContent-Length: 4\r\n"), 400},
    };
    for (const Case& refused : cases) {
        RawClient client(port());
        ASSERT_TRUE(client.send(refused.sent)) << refused.what;
        // An accepted request may leave the connection open until the idle time of 400 ms, which
        // the 2 s cover.
        EXPECT_TRUE(client.readUntilClosed(2s)) << refused.what;
        EXPECT_EQ(statusOf(client.received), refused.status) << refused.what << ": " << client.received;
        if (refused.status >= 400) {
            EXPECT_NE(client.received.find("Connection: close\r\n"), std::string::npos) << refused.what;
        }
    }
}

TEST_F(TransportRequests, PipelinedRequestsAreAnsweredInOrderAndWhatComesAfterTheLastIsDropped) {
    http::Limits limits = testLimits();
    limits.requestsPerConnection = 3;
    serve(limits);
    RawClient client(port());
    const std::string sized = "POST /size HTTP/1.1\r\n" + kHost + "Content-Length: 2\r\n\r\nab";
    // Four requests in one send against a limit of three, so the fourth is already on its way when
    // the last answer is made.
    ASSERT_TRUE(client.send(head("") + sized + head("") + sized));
    EXPECT_TRUE(client.readUntilClosed(2s));
    const std::string& got = client.received;
    // The answer to /size is the digit 2, for the two bytes of ab, straight after its head's blank
    // line. If it is missing, second is npos, the largest value, and the order check against third
    // fails.
    const std::size_t first = got.find("hello"), second = got.find("\r\n\r\n2"), third = got.find("hello", first + 1);
    ASSERT_NE(third, std::string::npos) << got;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(got.find("\r\n\r\n2", third), std::string::npos) << "a fourth answer, beyond what a connection takes";
    EXPECT_NE(got.find("Connection: close\r\n"), std::string::npos) << "the third says it is the last";
}

}  // namespace

}  // namespace cs2test
