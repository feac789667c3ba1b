/*
 * Builds the OpenSSL server context from a certificate chain and its key, or gives none when no
 * certificate is named.
 */
#include "host/serve/TlsContext.h"

#include "host/ExitCode.h"
#include "host/Failures.h"

namespace cs2host::serve {

TlsContext makeTlsContext(const TlsFiles& tls) {
    if (tls.certificate.empty()) return nullptr;
    const TlsContext context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    // The order matters: the last check compares the key with the certificate loaded before it,
    // and a failed step skips the rest. The shared pointer frees the context when this throws.
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate_chain_file(context.get(), tls.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), tls.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1)
        throw HostError(Failure, "cannot serve over TLS with the certificate " + quoted(tls.certificate) +
                                     " and the key " + quoted(tls.key) + ": unreadable, not PEM, or not a pair");
    SSL_CTX_set_options(context.get(), SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    return context;
}

}  // namespace cs2host::serve
