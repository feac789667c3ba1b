#include "persist/src/KeptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace kez::ctlrsvc::persistlib::keptfiles {

namespace {

constexpr std::size_t kCopyPiece = 64 * 1024;

using Identity = std::pair<dev_t, ino_t>;

struct Kept {
    std::mutex mutex;
    std::map<Identity, int> descriptors;  // one a file: looking again opens it no more
};

Kept& kept() {
    static Kept* const files = new Kept;  // never destroyed: its descriptors stay open
    return *files;
}

// Closes the descriptors of files that no longer have a name: no other program can open them
// anew to share their locks, and a process that looks at many stores in turn (each made and
// removed again) would run out of descriptors. Call under the files' mutex.
void forgetRemoved(Kept& files) {
    for (auto it = files.descriptors.begin(); it != files.descriptors.end();) {
        struct stat status {};
        if (::fstat(it->second, &status) == 0 && status.st_nlink > 0) {
            ++it;
            continue;
        }
        ::close(it->second);
        it = files.descriptors.erase(it);
    }
}

}  // namespace

int readable(const std::string& path) {
    Kept& files = kept();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    const std::lock_guard<std::mutex> lock(files.mutex);
    const auto found = files.descriptors.find({status.st_dev, status.st_ino});
    if (found != files.descriptors.end()) return found->second;
    forgetRemoved(files);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    // Another file may have come under the name since: it is the one opened, and kept.
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0)
        files.descriptors.emplace(Identity{opened.st_dev, opened.st_ino}, descriptor);
    return descriptor;
}

std::size_t readAt(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::pread(descriptor, into + got, size - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

std::error_code copy(const std::string& from, const std::string& to) {
    const int source = readable(from);
    if (source < 0) return {errno, std::generic_category()};
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) return {errno, std::generic_category()};
    unsigned char piece[kCopyPiece];
    std::error_code failed;
    for (off_t offset = 0; !failed;) {
        const ssize_t read = ::pread(source, piece, sizeof piece, offset);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) failed = {errno, std::generic_category()};
        if (read <= 0) break;
        const auto got = static_cast<std::size_t>(read);
        for (std::size_t written = 0; written < got && !failed;) {
            const ssize_t wrote = ::write(target, piece + written, got - written);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0)
                failed = {errno, std::generic_category()};
            else
                written += static_cast<std::size_t>(wrote);
        }
        offset += read;
    }
    if (::close(target) != 0 && !failed) failed = {errno, std::generic_category()};
    return failed;
}

}  // namespace kez::ctlrsvc::persistlib::keptfiles
