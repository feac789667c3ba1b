// The files of one fuzz input, written into a directory of their own (a new
// cs2test::ScratchDirectory, removed with all it holds when it goes) in which nothing else
// lies, so that what the code under test leaves there can be told exactly. One per use, on
// the fuzzing thread.
#pragma once

#include <map>
#include <string>

#include "support/ScratchDirectory.h"

namespace cs2fuzz {

// Files of one directory: name, bytes.
using Files = std::map<std::string, std::string>;

// "name changed", "name appeared", "name went", for each file in which after differs from before.
std::string differences(const Files& before, const Files& after);

class ScratchFiles {
public:
    explicit ScratchFiles(const Files& files);

    std::string path(const std::string& name) const { return mDirectory.file(name); }
    // Every file the directory holds now.
    Files now() const;

private:
    cs2test::ScratchDirectory mDirectory;
};

}  // namespace cs2fuzz
