/*
 * Builds a temporary tree in which the program and its libraries lie relative to each other as
 * they do beside the tests. The constructor of one static Copy does all the work, reachableHost
 * hands out the path, and the destructor deletes the tree at process exit.
 */
#include "ReachableHost.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "HostProcess.h"

namespace cs2hosttest {

namespace {

namespace fs = std::filesystem;

constexpr fs::perms kEnterable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
// What a shared library's name holds, and its links' (libkez_vel2.so, libkez_vel2.so.0.2).
constexpr const char* kSharedLibrary = ".so";

// A file copied with its permissions whatever the umask.
void copyFile(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to);
    fs::permissions(to, fs::status(from).permissions());
}

class Copy {
public:
    Copy() {
        std::string pattern = (fs::temp_directory_path() / "cs2-host-reachable-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory for cs2-host");
        mRoot = pattern;
        const fs::path from = HostProcess::besideTests(CS2_HOST_FILE);
        const fs::path libraries = mRoot / CS2_LIBRARY_DIR;
        fs::create_directory(mRoot / "bin");
        fs::create_directories(libraries);
        // mkdtemp makes the root for its owner alone (0700) and the umask may narrow the others,
        // so each directory is opened explicitly.
        fs::permissions(mRoot, kEnterable);
        fs::permissions(mRoot / "bin", kEnterable);
        fs::path level = mRoot;
        // For a folder a/b this opens a, then a/b: one closed level would bar the way to
        // everything below it.
        for (const fs::path& part : fs::path(CS2_LIBRARY_DIR)) fs::permissions(level /= part, kEnterable);
        mProgram = mRoot / "bin" / from.filename();
        copyFile(from, mProgram);
        for (const fs::directory_entry& library : fs::directory_iterator(from.parent_path() / ".." / CS2_LIBRARY_DIR)) {
            const fs::path name = library.path().filename();
            if (name.string().find(kSharedLibrary) == std::string::npos) continue;
            // A link stays a link, so one with a relative target beside it leads to the copied
            // library.
            if (library.is_symlink())
                fs::copy_symlink(library.path(), libraries / name);
            else
                copyFile(library.path(), libraries / name);
        }
    }
    ~Copy() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    const fs::path& program() const { return mProgram; }

private:
    fs::path mRoot;
    fs::path mProgram;
};

}  // namespace

const fs::path& reachableHost() {
    static const Copy copy;
    return copy.program();
}

}  // namespace cs2hosttest
