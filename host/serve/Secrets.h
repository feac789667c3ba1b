// Random tokens and their comparison, from libsodium: 256 random bits written in URL-safe
// base64, a token's digest (what a table of tokens is keyed by, so that looking one up says
// nothing about tokens kept), and a comparison that takes the same time however much of two
// tokens agrees. Stateless, thread-safe.
#pragma once

#include <string>

namespace cs2host::serve {

// 32 random bytes, URL-safe base64 without padding (43 characters).
std::string randomToken();

// BLAKE2b of token, as hexadecimal.
std::string digestOf(const std::string& token);

bool sameSecret(const std::string& one, const std::string& other);

}  // namespace cs2host::serve
