/*
 * Lays a map of names and bytes out as files and reads the directory back into a map of the same
 * kind, so that two states can be compared with == or described in words.
 */
#include "ScratchFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Finding.h"

namespace cs2fuzz {

namespace {

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void note(std::string& list, const std::string& name, const char* what) {
    list += (list.empty() ? "" : ", ") + name + ' ' + what;
}

}  // namespace

// The first pass finds files that went or changed, the second those that appeared; equal maps give
// an empty string. From {a, b} to {b, c} with b's bytes altered: "a went, b changed, c appeared".
std::string differences(const Files& before, const Files& after) {
    std::string list;
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            note(list, name, "went");
        else if (found->second != bytes)
            note(list, name, "changed");
    }
    for (const auto& entry : after)
        if (before.count(entry.first) == 0) note(list, entry.first, "appeared");
    return list;
}

ScratchFiles::ScratchFiles(const Files& files) {
    for (const auto& [name, bytes] : files) {
        std::ofstream file(path(name), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) fail("cannot write " + path(name));
    }
}

Files ScratchFiles::now() const {
    Files files;
    // The directory's own listing order does not matter, as the map sorts by name.
    for (const auto& entry : std::filesystem::directory_iterator(mDirectory.path()))
        files[entry.path().filename().string()] = bytesOf(entry.path());
    return files;
}

}  // namespace cs2fuzz
