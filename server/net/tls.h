#pragma once
// The server's TLS set-up: one OpenSSL context for both ports, built from a
// certificate (PEM, may carry its chain), its private key (PEM) and an
// optional separate chain file (PEM, intermediate certificates).
// TLS 1.2 is the oldest protocol accepted.

// Boost before Qt: Qt's keyword macros must not meet Boost headers.
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace tarsel::server {

struct TlsFiles {
    std::string certificate;  // PEM: the server certificate, optionally followed by its chain
    std::string key;          // PEM: the private key of the certificate
    std::string chain;        // PEM: intermediate certificates; empty when none
};

// Throws std::runtime_error with a Turkish text naming the file and the
// reason when a file cannot be read, holds no certificate or key, or the key
// does not belong to the certificate.
std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const TlsFiles &files);

// The subject and expiry of the context's certificate, for the log.
std::string DescribeCertificate(boost::asio::ssl::context &context);

} // namespace tarsel::server
