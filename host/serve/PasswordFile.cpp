/*
 * Keeps the settings page's password as one line of Argon2id hash in a file beside the store, and
 * checks passwords against it. Setting one validates the text, hashes it and replaces the file
 * whole; a login reads the line back and has libsodium compare. The mode the file is written with
 * is the one that reading insists on, so the two must change together.
 */
#include "host/serve/PasswordFile.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "host/ExitCode.h"
#include "host/Failures.h"
#include "host/FileReplacement.h"
#include "host/Utf8.h"

namespace cs2host::serve {

namespace {

constexpr const char* kSuffix = ".passwd";
constexpr const char* kHashPrefix = "$argon2id$";
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// sodium_init may be called again at no harm: it gives 1 when already done, and only a negative
// result is a failure.
void initialiseSodium() {
    if (sodium_init() < 0) throw HostError(Failure, "libsodium cannot be initialised");
}

[[noreturn]] void cannot(const std::string& what, const std::string& file, int error = errno) {
    throw HostError(Failure, "cannot " + what + " " + quoted(file) + " (" + std::strerror(error) + ")");
}

// The characters (code points) of UTF-8 text: each has one byte that does not continue
// another (10xxxxxx).
std::size_t charactersOf(const std::string& text) {
    // "é" is the bytes C3 A9: C3 masked with C0 is C0 and counts, A9 gives 80 and does not, so it
    // is one character.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

}  // namespace

std::string passwordFileOf(const std::string& store) { return store + kSuffix; }

void checkPassword(const std::string& password) {
    const std::string tooLong = "a password has at most " + std::to_string(kLongestPassword) + " characters";
    // The size in bytes comes first, so that an overlong text is refused without being scanned.
    // The UTF-8 check must come before the count, which means something only for valid text.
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
    // The string made here carries its own salt and cost limits, so checking needs nothing else,
    // and hashes made with older limits still match after these are changed.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw HostError(Failure, "not enough memory to hash the password");
    const std::string line = std::string(hash) + '\n';
    const Replacement replaced = replaceWhole(
        file, [&](int descriptor) { return writeAll(descriptor, line); }, kOwnerOnly, std::nullopt);
    if (replaced.failure != 0) cannot("write", file, replaced.failure);
    if (replaced.folderFailure != 0) cannot("sync the folder of", file, replaced.folderFailure);
}

std::optional<std::string> keptHash(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // Only a missing file means that no password is set. Any other error is raised, so that
        // login does not report an unreadable file as no password.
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
    // crypto_pwhash_STRBYTES counts the terminating null, so a hash that fits is shorter than it.
    // Text that is no such hash is reported here rather than showing up as a wrong password at
    // each login.
    if (hash.rfind(kHashPrefix, 0) != 0 || hash.size() >= crypto_pwhash_STRBYTES)
        throw HostError(Failure, quoted(file) + " holds no password hash: set the password anew");
    return hash;
}

// One check at a time in the whole process, as each takes much memory and processor time on
// purpose; other callers wait at the lock. A hash that cannot be computed, for want of memory for
// instance, also gives false.
bool matchesHash(const std::string& hash, const std::string& password) {
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    initialiseSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace cs2host::serve
