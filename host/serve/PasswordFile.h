// The settings page's password, kept as an Argon2id hash (libsodium's crypto_pwhash_str with
// its interactive limits) in a file of its own beside the store, STORE.passwd, mode 0600,
// replaced whole (host/FileReplacement.h). The hash is read again for each login, so that a
// new password counts at once. Thread-safe: one check at a time, so that logins tried at once
// cannot take more than one hash's memory.
#pragma once

#include <optional>
#include <string>

namespace cs2host::serve {

// A password is UTF-8 text of at least this many characters (code points), and at most this
// many (a login's body is small), which take at most kLongestPasswordBytes.
inline constexpr std::size_t kShortestPassword = 8;
inline constexpr std::size_t kLongestPassword = 1024;
inline constexpr std::size_t kLongestPasswordBytes = 4 * kLongestPassword;

// "STORE.passwd".
std::string passwordFileOf(const std::string& store);

// HostError (Usage) for a password that is not UTF-8, or has too few or too many characters.
void checkPassword(const std::string& password);

// Hashes password and keeps the hash in file, whole or not at all; HostError (Failure) when
// the file cannot be written.
void keepPassword(const std::string& file, const std::string& password);

// The hash kept in file; nothing where there is no file. HostError (Failure) when it cannot be
// read, holds no Argon2id hash, or may be read or changed by others than its owner.
std::optional<std::string> keptHash(const std::string& file);

// Whether password is the one hash was made of.
bool matchesHash(const std::string& hash, const std::string& password);

}  // namespace cs2host::serve
