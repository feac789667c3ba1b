/*
 * Gathers characters in a buffer and writes them to file descriptor 1 when it fills or is flushed.
 * Both paths, and flushed, go through drain. The first write error stays in mError, where flushed,
 * errorOf and lost find it later.
 */
#include "StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cs2host {

bool StandardOutput::drain() {
    for (const char* next = pbase(); next < pptr();) {
        const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (mError == 0) mError = written < 0 ? errno : EIO;
            break;
        }
        next += written;
    }
    // What could not be written is dropped: the first error has been kept.
    setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
    // False after an earlier failure too, even when this call wrote everything.
    return mError == 0;
}

StandardOutput::int_type StandardOutput::overflow(int_type character) {
    drain();
    // The buffer is empty now even if writing failed, so character has room; a failure shows in
    // mError, not in the result.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

int StandardOutput::flushed() {
    drain();
    return mError;
}

int StandardOutput::errorOf(std::ostream& out) {
    if (auto* own = dynamic_cast<StandardOutput*>(out.rdbuf())) return own->flushed();
    return out.flush() ? 0 : errno;
}

bool StandardOutput::lost(std::ostream& out) {
    if (auto* own = dynamic_cast<StandardOutput*>(out.rdbuf())) return own->mError != 0;
    return !out;
}

std::string StandardOutput::cannotWrite(int error) {
    return std::string("cannot write to standard output (") + std::strerror(error) + ")";
}

}  // namespace cs2host
