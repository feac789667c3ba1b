/*
 * Makes a uniquely named folder under the system's temporary one, settles the path of a store file
 * in it, and deletes the folder with its contents at the end.
 */
#include "ScratchStore.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace cs2bench {

namespace {

constexpr const char* kFolderPattern = "cs2-bench-XXXXXX";
constexpr const char* kFileName = "settings.db";

std::string madeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / kFolderPattern).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("bench: cannot make a temporary folder");
    return name.data();
}

}  // namespace

ScratchStore::ScratchStore() : mFolder(madeFolder()), mPath(mFolder + '/' + kFileName) {}

ScratchStore::~ScratchStore() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

}  // namespace cs2bench
