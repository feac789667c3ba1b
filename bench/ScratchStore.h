// A settings store file in a fresh temporary folder of its own, removed with the folder
// when the object goes. Made by main for the SQLite and whole-process benchmarks.
#pragma once

#include <string>

namespace cs2bench {

class ScratchStore {
public:
    ScratchStore();
    ~ScratchStore();
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    // The store file's path; no file is there until a store is opened on it.
    const std::string& path() const noexcept { return mPath; }

private:
    std::string mFolder;
    std::string mPath;
};

}  // namespace cs2bench
