/*
 * Makes the directory in the constructor and removes the whole tree in the destructor. mkdtemp
 * picks a free name and creates it in one step, so parallel programs cannot get the same one.
 */
#include "ScratchDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace cs2test {

namespace {

constexpr const char* kNamePattern = "cs2-test-XXXXXX";

std::string madeDirectory() {
    const std::string pattern = (std::filesystem::temp_directory_path() / kNamePattern).string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory " + pattern + ": " + std::strerror(errno));
    return name.data();
}

}  // namespace

ScratchDirectory::ScratchDirectory() : mPath(madeDirectory()) {}

ScratchDirectory::~ScratchDirectory() {
    // Taking the error code keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace cs2test
