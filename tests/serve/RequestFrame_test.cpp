// Where a request ends in the bytes received, what of it the server reads, and which limits
// its head breaks; the limits are small here, so that each case shows its edge.
#include "host/serve/RequestFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using cs2host::serve::contentLength;
using cs2host::serve::FrameLimits;
using cs2host::serve::RequestFrame;
using cs2host::serve::RequestFramer;
using Kind = RequestFrame::Kind;

// In order: the bytes of a line, of all header lines with the empty one, and of a body. Line ends
// count towards the first two.
constexpr FrameLimits kLimits{40, 80, 10};

// The length of every byte received, in a case.
constexpr std::size_t kAll = SIZE_MAX;

// One input and the frame it must give. For a Partial frame, length is 0 until the head is
// complete and then the size the whole request will have, even if its body has not all come.
struct Framed {
    const char* what;
    std::string received;
    Kind kind;
    std::size_t length;
};

// Each header passed in must bring its own CRLF; the last one added here is the empty line that
// ends the head.
std::string head(const std::string& headers) { return "GET / HTTP/1.1\r\nHost: h\r\n" + headers + "\r\n"; }

void expectFrames(const Framed& framed) {
    // A new framer for each case, so that none meets what an earlier one left behind.
    RequestFramer framer(kLimits);
    const RequestFrame frame = framer.frame(framed.received);
    EXPECT_EQ(frame.kind, framed.kind) << framed.what;
    EXPECT_EQ(frame.length, framed.length == kAll ? framed.received.size() : framed.length) << framed.what;
}

TEST(RequestFrame, EndsWhereTheHeadAndItsBodyEnd) {
    const std::string post = "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    // HeadOnly means that the frame ends with the head because the body's length is over the
    // limit, unreadable, given twice or not given as a length. Two equal lengths are treated no
    // better than two that differ.
    const Framed cases[] = {
        {"nothing yet", "", Kind::Partial, 0},
        {"a head cut short", "GET / HTTP/1.1\r\nHost: h\r\n", Kind::Partial, 0},
        {"a head without a body", head(""), Kind::Whole, kAll},
        {"and the next request after it", head("") + "GET /", Kind::Whole, head("").size()},
        {"lines that end in LF alone", "GET / HTTP/1.1\nHost: h\n\n", Kind::Whole, kAll},
        {"a body on its way", post + "ab", Kind::Partial, post.size() + 4},
        {"a whole body", post + "abcd", Kind::Whole, kAll},
        {"a body and the next request", post + "abcdGET", Kind::Whole, post.size() + 4},
        {"a body at the limit", head("content-length: \t10 \r\n") + "0123456789", Kind::Whole, kAll},
        {"a body over the limit", head("Content-Length: 11\r\n"), Kind::HeadOnly, kAll},
        {"a length beyond 64 bits", head("content-length:18446744073709551616\r\n"), Kind::HeadOnly, kAll},
        {"a length that is no number", head("Content-Length: 4x\r\n"), Kind::HeadOnly, kAll},
        {"an empty length", head("Content-Length:\r\n"), Kind::HeadOnly, kAll},
        {"two lengths", head("Content-Length: 1\r\nContent-Length: 1\r\n"), Kind::HeadOnly, kAll},
        {"a body in chunks", head("Transfer-Encoding: chunked\r\n"), Kind::HeadOnly, kAll},
        {"a name that is not Content-Length", head("X-Content-Length: 4\r\n"), Kind::Whole, kAll},
    };
    for (const Framed& framed : cases) expectFrames(framed);
}

TEST(RequestFrame, RefusesAHeaderLineReadersCouldTakeDifferently) {
    // One reader could skip the blank in "Host :" and another see a different name; a lone CR
    // taken as a line end would turn the rest of the value into a Content-Length of 4. Such heads
    // get length 0.
    const Framed cases[] = {
        {"a blank before the colon", head("Host : evil\r\n"), Kind::BadHeaderLine, 0},
        {"a tab before it", head("Content-Length\t: 4\r\n"), Kind::BadHeaderLine, 0},
        {"a line folded onto the one before", head(" more\r\n"), Kind::BadHeaderLine, 0},
        {"no colon", head("Host\r\n"), Kind::BadHeaderLine, 0},
        {"no name", head(": x\r\n"), Kind::BadHeaderLine, 0},
        {"a NUL in a value", head(std::string("X: a\0b\r\n", 9)), Kind::BadHeaderLine, 0},
        {"a lone CR in a value", head("X: a\rContent-Length: 4\r\n"), Kind::BadHeaderLine, 0},
        {"blanks after the colon", head("X:\t x \r\n"), Kind::Whole, kAll},
    };
    for (const Framed& framed : cases) expectFrames(framed);
}

TEST(RequestFrame, HoldsTheHeadToItsLimits) {
    // 3 bytes of name and blank, 35 of value and 2 of CRLF make 40, so one more x breaks the line
    // limit.
    const std::string line40 = "X: " + std::string(35, 'x') + "\r\n";
    // At the header limit, 40 bytes of the first line, 29 of the Y line and the 11 others make 80.
    // The request line is held to the line limit alone and is not part of that sum: 5 + 33 + 2 is
    // 40.
    const Framed cases[] = {
        {"a header line at the limit", head(line40), Kind::Whole, kAll},
        {"a header line over it", head("X: " + std::string(36, 'x') + "\r\n"), Kind::HeaderLineTooLong, 0},
        {"a header line over it, not ended yet", "GET / HTTP/1.1\r\nX: " + std::string(38, 'x'),
         Kind::HeaderLineTooLong, 0},
        // "Host: h" and the empty line take 11 of the 80 bytes.
        {"a header at the limit", head(line40 + "Y:" + std::string(25, 'y') + "\r\n"), Kind::Whole, kAll},
        {"a header over it", head(line40 + "Y:" + std::string(26, 'y') + "\r\n"), Kind::HeaderTooLarge, 0},
        {"a header over it, not ended yet", "GET / HTTP/1.1\r\n" + line40 + line40 + "y", Kind::HeaderTooLarge, 0},
        {"a request line at the limit", "GET /" + std::string(33, 'a') + "\r\n\r\n", Kind::Whole, kAll},
        // The library refuses the address when it reads one byte more than a line may hold.
        {"a request line over it", "GET /" + std::string(34, 'a') + "\r\n\r\n", Kind::AddressTooLong, 41},
        {"a request line over it, not ended yet", "GET /" + std::string(40, 'a'), Kind::AddressTooLong, 41},
    };
    for (const Framed& framed : cases) expectFrames(framed);
}

TEST(RequestFrame, FramesARequestThatComesAByteAtATimeAndThenTheNext) {
    const std::string first = "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab";
    const std::string second = head("");
    const std::string both = first + second;
    RequestFramer framer(kLimits);
    // The head takes 38 of the 40 bytes, so the sizes 0 to 37 must report length 0, and 38 and 39
    // must report 40.
    const std::size_t headLength = first.size() - 2;
    for (std::size_t size = 0; size < first.size(); ++size) {
        // The framer is given everything received so far from the request's first byte, not just
        // the new byte.
        const RequestFrame frame = framer.frame(std::string_view(both).substr(0, size));
        ASSERT_EQ(frame.kind, Kind::Partial) << size;
        ASSERT_EQ(frame.length, size < headLength ? 0 : first.size()) << size;
    }
    // The second request is already in the buffer and must not be counted into the first.
    EXPECT_EQ(framer.frame(both).length, first.size());
    // Needed before the framer is given bytes that start at the next request.
    framer.next();
    EXPECT_EQ(framer.frame(std::string_view(both).substr(first.size())).length, second.size());
}

TEST(RequestFrame, ReadsAContentLengthAsDigitsOnly) {
    EXPECT_EQ(contentLength("0"), 0U);
    EXPECT_EQ(contentLength("8388608"), 8388608U);
    // 2^64 does not fit. It becomes the largest value, which is over a body limit, where wrapping
    // round would give 0 and hide the body.
    EXPECT_EQ(contentLength("18446744073709551616"), UINT64_MAX);
    // Signs, blanks, hex and exponents are what a lenient number parser would take; here they give
    // no value at all, which differs from a length of 0.
    for (const char* other : {"", "-1", "+1", "1 1", "0x10", "1e3"})
        EXPECT_EQ(contentLength(other), std::nullopt) << other;
}

}  // namespace
