// The lines of a request's head as they come, checked before the parser reads them: the
// request line and each header line held to the line limit, the header lines together to the
// header's (the parser's own limit counts only what one read of it holds), and every header
// line one that no two readers could take differently. A value for one connection; no I/O.
#pragma once

#include <cstddef>
#include <string_view>

namespace cs2host::serve::http {

class HeadLines {
public:
    enum class Fault {
        None,
        AddressTooLong,  // the request line is longer than a line may be
        LineTooLong,     // a header line is
        HeaderTooLarge,  // the header lines with the empty one are larger than the header may be
        BadLine,         // a header line has no name before a colon, a blank in its name (as
                         // "Host : x", or a line folded onto the one before), or a NUL or a lone
                         // CR in it
    };

    HeadLines(std::size_t line, std::size_t header) : mLine(line), mHeader(header) {}

    // Checks bytes, which follow those taken before, up to the head's end; bytes after it are
    // not looked at.
    Fault take(std::string_view bytes);

private:
    // A line has ended: the fault of it.
    Fault ended();

    std::size_t mLine;
    std::size_t mHeader;
    bool mInRequestLine = true;
    std::size_t mHeaderBytes = 0;
    bool mDone = false;
    // The line under way.
    struct Line {
        std::size_t length = 0;
        bool colon = false;
        bool blankInName = false;
        bool nameless = false;
        bool badByte = false;
        bool carriageReturn = false;
    };
    Line mThis;
};

}  // namespace cs2host::serve::http
