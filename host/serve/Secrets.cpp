/*
 * Makes random tokens, digests them and compares two of them. randomToken and digestOf each run
 * initialise first, so a caller has no order of calls to keep, and the raw random bytes are wiped
 * once their text is made.
 */
#include "host/serve/Secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace cs2host::serve {

namespace {

constexpr std::size_t kTokenBytes = 32;

void initialise() {
    // sodium_init gives 1 when the library is set up already, so repeating it is harmless and only
    // a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

std::string randomToken() {
    initialise();
    std::array<unsigned char, kTokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::array<char, sodium_base64_ENCODED_LEN(kTokenBytes, kVariant)> text{};
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
    sodium_memzero(bytes.data(), bytes.size());
    return text.data();
}

std::string digestOf(const std::string& token) {
    initialise();
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    std::array<char, 2 * crypto_generichash_BYTES + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

bool sameSecret(const std::string& one, const std::string& other) {
    // sodium_memcmp reads the same count of bytes from both, so the sizes must agree first.
    return one.size() == other.size() && sodium_memcmp(one.data(), other.data(), one.size()) == 0;
}

}  // namespace cs2host::serve
