/*
 * Builds the server-side TLS context from a certificate chain file and a PEM key file, fixing the
 * protocol limits before either file is read. A refused setting or file throws SetupError, so the
 * caller gets no half-configured context.
 */
#include "host/serve/http/src/TlsSetup.h"

#include <openssl/ssl.h>

namespace cs2host::serve::http {

namespace {

// TLS 1.2 only with ephemeral elliptic-curve keys and AEAD ciphers (no CBC, no SHA-1 MAC, no RSA
// key exchange); TLS 1.3 has no others. The server picks, in this order.
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kGroups = "X25519:prime256v1:secp384r1";

}  // namespace

std::unique_ptr<boost::asio::ssl::context> tlsContextOf(const TlsFiles& files) {
    namespace ssl = boost::asio::ssl;
    // The certificate alone decides: a key named without one is ignored.
    if (files.certificate.empty()) return nullptr;
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_compression);
    SSL_CTX* native = context->native_handle();
    // Each call returns 1 on success. TLS 1.2 and 1.3 suites need separate calls, since the cipher
    // list leaves the 1.3 suites untouched.
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, kTls12Suites) != 1 || SSL_CTX_set_ciphersuites(native, kTls13Suites) != 1 ||
        SSL_CTX_set1_groups_list(native, kGroups) != 1)
        throw SetupError("this system's OpenSSL lacks the ciphers TLS is served with");
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    boost::system::error_code error;
    context->use_certificate_chain_file(files.certificate, error);
    // Skipped after a failed chain load, since a second call would overwrite that error.
    if (!error) context->use_private_key_file(files.key, ssl::context::pem, error);
    // A key that does not match the certificate also fails here, at setup, not at the first
    // handshake.
    if (error || SSL_CTX_check_private_key(native) != 1) throw SetupError("the certificate or its key cannot be used");
    return context;
}

}  // namespace cs2host::serve::http
