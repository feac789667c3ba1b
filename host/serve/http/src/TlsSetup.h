// The TLS context every connection of a server shares: the certificate chain and its key, TLS 1.3
// and 1.2 with forward-secret AEAD suites alone, no compression, no renegotiation. Made once
// before the server runs, then only read (OpenSSL's contexts are safe to share between threads).
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>

#include "host/serve/http/Server.h"

namespace cs2host::serve::http {

// Null for plain HTTP; SetupError where the files cannot be used.
std::unique_ptr<boost::asio::ssl::context> tlsContextOf(const TlsFiles& files);

}  // namespace cs2host::serve::http
