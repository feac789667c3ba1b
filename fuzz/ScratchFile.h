// A file holding one fuzz input, in the temporary directory under a name of the target's
// choosing and the process id, so that parallel fuzz jobs keep apart. Removed when it goes,
// with the side files SQLite may have put beside it. One per input, on the fuzzing thread.
#pragma once

#include <string>
#include <string_view>

class ScratchFile {
public:
    ScratchFile(std::string_view name, std::string_view bytes);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const noexcept { return mPath; }
    // What the file holds now.
    std::string bytes() const;

private:
    std::string mPath;
};
