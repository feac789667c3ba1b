// Where one request ends in what a connection has received: its head (the request line and
// the header lines up to the first empty one), held to the limits of a line and of the
// header, and its body, as long as its Content-Length says. A value for one connection's
// thread; no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cs2host::serve {

struct FrameLimits {
    std::size_t line;    // a line with its end (CRLF)
    std::size_t header;  // the header lines with the empty one that ends them
    std::size_t body;
};

struct RequestFrame {
    enum class Kind {
        Partial,            // the request goes on past what was received: length bytes in all
                            // once its head is there, else 0
        Whole,              // head and body: length bytes
        HeadOnly,           // the head (length bytes), whose body is not to be read: sent in chunks,
                            // of a length not given once as a number, or over the limit
        AddressTooLong,     // the request line is longer than a line may be: length bytes of it
                            // show that, so that the request is refused for its address
        HeaderLineTooLong,  // a header line is longer than a line may be
        HeaderTooLarge,     // the header lines are larger than the header may be
        BadHeaderLine,      // a header line has no name before a colon, a blank in its name (as
                            // "Host : x", or a line folded onto the one before), or a NUL or a
                            // lone CR in it: readers that took it differently would see
                            // different requests
    };
    Kind kind;
    std::size_t length = 0;
};

// The number of bytes a Content-Length value gives: decimal digits only, the largest number
// there is for one beyond it; nothing for any other text.
std::optional<std::uint64_t> contentLength(std::string_view value);

class RequestFramer {
public:
    explicit RequestFramer(const FrameLimits& limits) : mLimits(limits) {}

    // The frame of the request that received begins with. Between calls received only grows,
    // so that each byte is looked at once, until next() starts on the request after it.
    RequestFrame frame(std::string_view received);
    void next() { *this = RequestFramer(mLimits); }
    // Whether the head framed so far asks for "100 Continue" before its body is sent.
    bool expectsContinue() const noexcept { return mExpectsContinue; }

private:
    // Takes what a header line (without its end) says of the body.
    void note(std::string_view line);
    RequestFrame headOnly() const { return {RequestFrame::Kind::HeadOnly, mHeadLength}; }

    FrameLimits mLimits;
    std::size_t mScanned = 0;
    std::size_t mLineStart = 0;
    std::size_t mHeaderStart = 0;  // 0 while in the request line
    std::size_t mHeadLength = 0;   // 0 until the head ends
    std::optional<std::uint64_t> mBodyLength;
    bool mBodyUnread = false;
    bool mExpectsContinue = false;
};

}  // namespace cs2host::serve
