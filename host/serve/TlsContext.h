// The TLS set-up every connection of the settings page shares: the certificate and its key,
// TLS 1.2 at least. Made once before the server runs, then only read (OpenSSL's contexts are
// safe to share between the connections' threads).
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace cs2host::serve {

struct TlsFiles {
    std::string certificate;  // empty: plain HTTP
    std::string key;
};

using TlsContext = std::shared_ptr<SSL_CTX>;

// Nothing for plain HTTP. HostError (Failure) when the certificate or key cannot be used.
TlsContext makeTlsContext(const TlsFiles& tls);

}  // namespace cs2host::serve
