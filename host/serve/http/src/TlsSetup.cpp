#include "host/serve/http/src/TlsSetup.h"

#include <openssl/ssl.h>

namespace cs2host::serve::http {

std::unique_ptr<boost::asio::ssl::context> tlsContextOf(const TlsFiles& files) {
    namespace ssl = boost::asio::ssl;
    if (files.certificate.empty()) return nullptr;
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_compression);
    SSL_CTX* native = context->native_handle();
    boost::system::error_code error;
    context->use_certificate_chain_file(files.certificate, error);
    if (!error) context->use_private_key_file(files.key, ssl::context::pem, error);
    if (error || SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 || SSL_CTX_check_private_key(native) != 1)
        throw SetupError("the certificate or its key cannot be used");
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION);
    return context;
}

}  // namespace cs2host::serve::http
