// Standard output as the host writes its data: a buffer over file descriptor 1 that keeps
// the error of the first write that failed (a full disk, a closed pipe), so that the host
// can say why its output was lost. Installed once by main for std::cout; one thread.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace cs2host {

class StandardOutput : public std::streambuf {
public:
    StandardOutput() { setp(mBuffer.data(), mBuffer.data() + mBuffer.size()); }

    // Sends everything buffered; the errno of the first failed write since start, or 0.
    int flushed();

    // The errno of the first write to out that failed, or 0, once out is flushed; for a
    // stream of another buffer, errno after a failed flush.
    static int errorOf(std::ostream& out);
    // Whether a write to out has failed already, without writing what is buffered: what
    // follows would be lost too.
    static bool lost(std::ostream& out);
    // What the host says where its output was lost to the write error error.
    static std::string cannotWrite(int error);

protected:
    int_type overflow(int_type character) override;
    int sync() override;

private:
    bool drain();

    // Not cleared: a page of it is touched only once output reaches that far.
    std::array<char, 1 << 16> mBuffer;
    int mError = 0;
};

}  // namespace cs2host
