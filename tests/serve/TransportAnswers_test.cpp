// The transport's answers: one that a client takes slowly is written piece by piece as it
// reads, holding no thread meanwhile; one it stops taking is given up after the write time;
// an event stream learns that its client has gone without writing to it.
#include "TransportFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace cs2test {

namespace {

using TransportAnswers = TransportTest;

const std::string kLarge = "GET /large HTTP/1.1\r\nHost: here\r\n\r\n";
const std::string kHello = "GET /hello HTTP/1.1\r\nHost: here\r\n\r\n";
constexpr std::size_t kPiece = 64 * 1024;

// The answer's head and body, as many bytes as a whole answer to /large is.
std::size_t wholeLarge(const std::string& received) { return received.find("\r\n\r\n") + 4 + kLargeAnswer; }

TEST_F(TransportAnswers, AClientThatReadsSlowlyGetsItsWholeAnswerWhileOthersAreServed) {
    http::Limits limits = testLimits();
    limits.threads = 1;  // so that a write that held its thread would hold up every other client
    limits.idle = 5s;
    serve(limits);
    RawClient slow(port());
    ASSERT_TRUE(slow.send(kLarge));
    ASSERT_FALSE(slow.readSome(kPiece, 2s).empty());
    RawClient other(port());
    const auto asked = Clock::now();
    ASSERT_TRUE(other.send(kHello));
    EXPECT_EQ(bodyOf(other.readSome(4096, 2s)), "hello");
    EXPECT_LT(Clock::now() - asked, 300ms) << "served while the slow client's answer waits for it";
    // A piece at a time with a pause after each: within the write time each, longer in all.
    while (slow.received.size() < wholeLarge(slow.received) && !slow.readSome(kPiece, 1s).empty())
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(slow.received.size(), wholeLarge(slow.received));
}

TEST_F(TransportAnswers, AnAnswerTheClientStopsTakingIsGivenUpAfterTheWriteTime) {
    http::Limits limits = testLimits();
    limits.idle = 5s;
    serve(limits);
    RawClient stalled(port());
    ASSERT_TRUE(stalled.send(kLarge));
    ASSERT_FALSE(stalled.readSome(kPiece, 2s).empty());
    std::this_thread::sleep_for(1s);  // more than the write time (400 ms)
    EXPECT_TRUE(stalled.readUntilClosed(2s));
    EXPECT_LT(stalled.received.size(), wholeLarge(stalled.received)) << "the rest was not written";
    // A client gone mid-answer leaves the server as it was.
    RawClient next(port());
    ASSERT_TRUE(next.send(kHello));
    EXPECT_EQ(bodyOf(next.readSome(4096, 2s)), "hello");
}

TEST_F(TransportAnswers, AnEventStreamLearnsThatItsClientHasGoneWithoutWritingToIt) {
    serve();
    std::future<bool> ended = streamEnded();
    {
        RawClient page(port());
        ASSERT_TRUE(page.send("GET /events HTTP/1.1\r\nHost: here\r\n\r\n"));
        while (page.received.find("event: first") == std::string::npos && !page.readSome(4096, 2s).empty()) {
        }
        ASSERT_NE(page.received.find("Transfer-Encoding: chunked"), std::string::npos) << page.received;
        ASSERT_NE(page.received.find("event: first"), std::string::npos);
        // Past the request's and the idle time: the stream has no deadline.
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(page.closedByServer());
        EXPECT_EQ(ended.wait_for(0s), std::future_status::timeout);
    }
    ASSERT_EQ(ended.wait_for(2s), std::future_status::ready) << "the producer never learned";
    EXPECT_TRUE(ended.get());
}

}  // namespace

}  // namespace cs2test
