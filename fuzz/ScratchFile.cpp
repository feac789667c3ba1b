/*
 * Writes the input to its file on construction, or aborts the run if that fails, so a target never
 * works on a partial input. The path stays fixed for the object's life, and the bytes are read
 * from disk anew on each call.
 */
#include "ScratchFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// The rollback journal, the write-ahead log and its index.
constexpr const char* kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

}  // namespace

ScratchFile::ScratchFile(std::string_view name, std::string_view bytes)
    : mPath((std::filesystem::temp_directory_path() / ("cs2-fuzz-" + std::to_string(getpid()) + "-" + std::string(name)))
                .string()) {
    std::ofstream file(mPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because buffered bytes may reach the file only now, and a failed
    // flush sets the stream's fail state.
    file.close();
    if (!file) {
        std::cerr << "fuzz: cannot write " << mPath << '\n';
        std::abort();
    }
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(mPath, ignored);
    for (const char* suffix : kSideFileSuffixes) std::filesystem::remove(mPath + suffix, ignored);
}

std::string ScratchFile::bytes() const {
    std::ifstream file(mPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
