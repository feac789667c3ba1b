#include "host/serve/PasswordFile.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "host/ExitCode.h"
#include "host/Failures.h"
#include "host/Utf8.h"

namespace cs2host::serve {

namespace {

constexpr const char* kSuffix = ".passwd";
constexpr const char* kHashPrefix = "$argon2id$";
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

void initialiseSodium() {
    if (sodium_init() < 0) throw HostError(Failure, "libsodium cannot be initialised");
}

[[noreturn]] void cannot(const std::string& what, const std::string& file) {
    throw HostError(Failure, "cannot " + what + " " + quoted(file) + " (" + std::strerror(errno) + ")");
}

// A file descriptor closed on destruction.
class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0) ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return mFd; }
    int release() noexcept { return std::exchange(mFd, -1); }

private:
    int mFd;
};

void writeAll(int fd, const std::string& bytes, const std::string& file) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) cannot("write", file);
        written += static_cast<std::size_t>(n);
    }
}

// Writes bytes to a new file beside file, syncs it, renames it into place and syncs the
// directory; the new file is removed where any step fails.
void replaceWhole(const std::string& file, const std::string& bytes) {
    const std::filesystem::path target(file);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) cannot("make a file beside", file);
    try {
        if (::fchmod(fd.get(), kOwnerOnly) != 0) cannot("restrict", name);
        writeAll(fd.get(), bytes, name);
        if (::fsync(fd.get()) != 0) cannot("sync", name);
        if (::close(fd.release()) != 0) cannot("close", name);
        if (::rename(name.c_str(), file.c_str()) != 0) cannot("rename the new file to", file);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0) cannot("sync the folder of", file);
}

// The characters (code points) of UTF-8 text: each has one byte that does not continue
// another (10xxxxxx).
std::size_t charactersOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

}  // namespace

std::string passwordFileOf(const std::string& store) { return store + kSuffix; }

void checkPassword(const std::string& password) {
    const std::string tooLong = "a password has at most " + std::to_string(kLongestPassword) + " characters";
    if (password.size() > kLongestPasswordBytes) throw HostError(Usage, tooLong);
    if (!isUtf8(password))
        throw HostError(Usage,
                        "the password is not UTF-8 text: type it where the terminal's character set is UTF-8, "
                        "or give it in UTF-8 on standard input");
    const std::size_t characters = charactersOf(password);
    if (characters < kShortestPassword)
        throw HostError(Usage, "a password has at least " + std::to_string(kShortestPassword) + " characters");
    if (characters > kLongestPassword) throw HostError(Usage, tooLong);
}

void keepPassword(const std::string& file, const std::string& password) {
    checkPassword(password);
    initialiseSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw HostError(Failure, "not enough memory to hash the password");
    replaceWhole(file, std::string(hash) + '\n');
}

std::optional<std::string> keptHash(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        cannot("look at", file);
    }
    // Only a regular file of this program's user: a pipe would hold every login up, and
    // a file another user owns would let that user choose the password.
    if (!S_ISREG(status.st_mode)) throw HostError(Failure, quoted(file) + " is not a regular file");
    if (status.st_uid != ::geteuid())
        throw HostError(Failure, quoted(file) + " belongs to another user than the one serving the page");
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw HostError(Failure, quoted(file) + " may be read or changed by others than its owner: \"chmod 600 " +
                                     file + "\", or set the password anew");
    std::ifstream in(file);
    std::string hash;
    if (!in) cannot("read", file);
    // An empty file holds no hash, as one of any other text does.
    if (!std::getline(in, hash)) hash.clear();
    if (hash.rfind(kHashPrefix, 0) != 0 || hash.size() >= crypto_pwhash_STRBYTES)
        throw HostError(Failure, quoted(file) + " holds no password hash: set the password anew");
    return hash;
}

bool matchesHash(const std::string& hash, const std::string& password) {
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    initialiseSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace cs2host::serve
