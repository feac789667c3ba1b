#include "ExportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Exchange.h"
#include "ExitCode.h"
#include "persist/SqliteFileCheck.h"

namespace cs2host {

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return '"' + path.string() + '"'; }

[[noreturn]] void failWriting(const fs::path& path, int error) {
    throw HostError(Failure, "cannot write " + quoted(path) + ": " + std::strerror(error));
}

bool sameFile(const fs::path& one, const fs::path& other) {
    struct stat a {};
    struct stat b {};
    if (::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code ignored;
    return fs::weakly_canonical(one, ignored) == fs::weakly_canonical(other, ignored);
}

std::string startOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text(kLargestDocument + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// Raises unless target may be replaced by an export; gives the mode the new file gets.
mode_t checkReplaceable(const fs::path& target, const std::string& store, bool force) {
    if (sameFile(target, store))
        throw HostError(Usage, quoted(target) + " is the settings store in use; export never replaces a store");
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }
    if (!S_ISREG(status.st_mode)) throw HostError(Usage, quoted(target) + " is not a regular file");
    if (kez::ctlrsvc::persistlib::isSettingsStoreFile(target.string()))
        throw HostError(Usage, quoted(target) + " is a settings store; export never replaces a store");
    if (!force && !isSettingsDocument(startOf(target)))
        throw HostError(Usage, quoted(target) + " exists and is not a settings document; export --force replaces it");
    return status.st_mode & 07777;
}

// 0, or the errno of the failure.
int writeAll(int descriptor, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// The directory's entry for a renamed file is durable once the directory is synced.
void syncDirectory(const fs::path& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

void writeExportFile(const std::string& path, const std::string& document, const std::string& store, bool force) {
    std::error_code error;
    const fs::path target =
        fs::is_symlink(fs::symlink_status(path, error)) ? fs::weakly_canonical(path, error) : fs::path(path);
    const mode_t mode = checkReplaceable(target, store, force);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) failWriting(target, errno);
    int failure = writeAll(descriptor, document);
    if (failure == 0 && (::fchmod(descriptor, mode) != 0 || ::fsync(descriptor) != 0)) failure = errno;
    if (::close(descriptor) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        failWriting(target, failure);
    }
    syncDirectory(directory);
}

}  // namespace cs2host
