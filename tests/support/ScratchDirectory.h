// A directory of one test's own, made new under the system's temporary directory and
// removed with everything in it on destruction, so that test programs running at the same
// time never share a file. Owned by the test that makes it; its names may be read anywhere.
#pragma once

#include <string>

namespace cs2test {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const noexcept { return mPath; }
    // The path of name inside the directory (the file need not exist).
    std::string file(const std::string& name) const { return mPath + '/' + name; }

private:
    std::string mPath;
};

}  // namespace cs2test
