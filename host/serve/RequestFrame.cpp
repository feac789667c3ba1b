/*
 * Finds the end of a request incrementally, as bytes arrive. frame() scans for line ends from
 * where the last call stopped, checks each header line and passes it to note(), which gathers what
 * decides the body's length. Once the empty line is found, further calls only compare sizes. The
 * offsets kept count from the start of the request, so received must begin there on each call, and
 * next() must come before the following request.
 */
#include "host/serve/RequestFrame.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace cs2host::serve {

namespace {

constexpr std::string_view kContentLength = "content-length";
constexpr std::string_view kTransferEncoding = "transfer-encoding";
constexpr std::string_view kExpect = "expect";
constexpr std::string_view kContinue = "100-continue";
constexpr std::string_view kBlanks = " \t";

bool sameName(std::string_view name, std::string_view lowerCase) {
    return std::equal(name.begin(), name.end(), lowerCase.begin(), lowerCase.end(),
                      [](char given, char lower) { return std::tolower(static_cast<unsigned char>(given)) == lower; });
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// line without its end (LF, or CRLF).
std::string_view content(std::string_view line) {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A NUL or a carriage return inside a line, which readers end or cut a line at differently.
constexpr std::string_view kNeverInALine{"\0\r", 2};

// A folded line begins with a blank, so it has either no colon or a blank before it, and fails
// here.
bool wellFormed(std::string_view headerLine) {
    const std::size_t colon = headerLine.find(':');
    return colon != 0 && colon != std::string_view::npos &&
           headerLine.substr(0, colon).find_first_of(kBlanks) == std::string_view::npos &&
           headerLine.find_first_of(kNeverInALine) == std::string_view::npos;
}

}  // namespace

std::optional<std::uint64_t> contentLength(std::string_view value) {
    if (value.empty()) return std::nullopt;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (const char digit : value) {
        if (digit < '0' || digit > '9') return std::nullopt;
        const auto more = static_cast<std::uint64_t>(digit - '0');
        // Tests before multiplying, so that nothing wraps round: after 1844674407370955161 a 5
        // still fits and gives the largest value, while a 6 sticks at it. Further digits leave it
        // there.
        length = length > (kLargest - more) / 10 ? kLargest : length * 10 + more;
    }
    return length;
}

void RequestFramer::note(std::string_view line) {
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    if (sameName(name, kTransferEncoding)) mBodyUnread = true;
    if (sameName(name, kExpect) && sameName(trimmed(line.substr(colon + 1)), kContinue)) mExpectsContinue = true;
    if (!sameName(name, kContentLength)) return;
    const auto length = contentLength(trimmed(line.substr(colon + 1)));
    // A second Content-Length counts as unreadable even when it repeats the first. mBodyUnread is
    // never set back by a later line, so a good value cannot undo a bad one.
    if (!length || mBodyLength || *length > mLimits.body) mBodyUnread = true;
    mBodyLength = length;
}

RequestFrame RequestFramer::frame(std::string_view received) {
    using Kind = RequestFrame::Kind;
    while (mHeadLength == 0) {
        const void* found = std::memchr(received.data() + mScanned, '\n', received.size() - mScanned);
        const std::size_t end =
            found == nullptr ? received.size() : static_cast<const char*>(found) - received.data() + 1;
        mScanned = end;
        // Checked before asking whether the line has ended, so that a line without an end is
        // refused as soon as it passes the limit, rather than being collected for as long as the
        // client sends.
        if (end - mLineStart > mLimits.line) {
            if (mHeaderStart == 0) return {Kind::AddressTooLong, mLimits.line + 1};
            return {Kind::HeaderLineTooLong};
        }
        if (mHeaderStart != 0 && end - mHeaderStart > mLimits.header) return {Kind::HeaderTooLarge};
        if (found == nullptr) return {Kind::Partial};
        const std::string_view line = content(received.substr(mLineStart, end - mLineStart));
        // The first line is taken as the request line unchecked. Its end is at least 1, so
        // mHeaderStart is no longer 0 from here on.
        if (mHeaderStart == 0)
            mHeaderStart = end;
        else if (line.empty())
            mHeadLength = end;
        else if (!wellFormed(line))
            return {Kind::BadHeaderLine};
        else
            note(line);
        mLineStart = end;
    }
    if (mBodyUnread) return headOnly();
    // The cast loses nothing: a length above mLimits.body has set mBodyUnread and returned above.
    // With a head of 120 bytes and a Content-Length of 30, the frame is Partial until 150 bytes
    // are there.
    const std::size_t length = mHeadLength + static_cast<std::size_t>(mBodyLength.value_or(0));
    return RequestFrame{received.size() < length ? Kind::Partial : Kind::Whole, length};
}

}  // namespace cs2host::serve
