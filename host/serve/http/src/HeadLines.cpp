#include "host/serve/http/src/HeadLines.h"

namespace cs2host::serve::http {

HeadLines::Fault HeadLines::ended() {
    const Line line = mThis;
    mThis = Line{};
    if (mInRequestLine) {
        mInRequestLine = false;
        return Fault::None;
    }
    mDone = line.length == 1 || (line.length == 2 && line.carriageReturn);
    const bool wellFormed = line.colon && !line.nameless && !line.blankInName && !line.badByte;
    return mDone || wellFormed ? Fault::None : Fault::BadLine;
}

HeadLines::Fault HeadLines::take(std::string_view bytes) {
    for (const char byte : bytes) {
        if (mDone) return Fault::None;
        Line& line = mThis;
        if (++line.length > mLine) return mInRequestLine ? Fault::AddressTooLong : Fault::LineTooLong;
        if (!mInRequestLine && ++mHeaderBytes > mHeader) return Fault::HeaderTooLarge;
        if (byte == '\n') {
            if (const Fault fault = ended(); fault != Fault::None) return fault;
            continue;
        }
        // A CR ends a line only right before its LF.
        line.badByte = line.badByte || line.carriageReturn || byte == '\0';
        line.carriageReturn = byte == '\r';
        if (line.colon || line.carriageReturn) continue;
        if (byte == ':') {
            line.colon = true;
            line.nameless = line.length == 1;
        } else if (byte == ' ' || byte == '\t') {
            line.blankInName = true;
        }
    }
    return Fault::None;
}

}  // namespace cs2host::serve::http
