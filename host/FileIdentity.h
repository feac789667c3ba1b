// A file known by its device and inode, so that a program holding it open can tell whether a
// path still leads to it: a file removed, or another put in its place, is not the one known.
// A value; stateless.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace cs2host {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;  // the names it had when it was looked at

    // The file at path now; nothing where there is none.
    static std::optional<FileIdentity> of(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return std::nullopt;
        return FileIdentity{status.st_dev, status.st_ino, status.st_nlink};
    }
    bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    // Whether path leads to this file now.
    bool isAt(const std::string& path) const {
        const auto now = of(path);
        return now && sameFileAs(*now);
    }
};

}  // namespace cs2host
