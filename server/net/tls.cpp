/*
 * Builds the server's OpenSSL context from PEM files and describes its certificate for the log.
 * MakeServerTlsContext checks that each named file opens, sets the protocol options, loads the
 * certificate with any chain it carries, appends the certificates of the separate chain file, and
 * installs the private key only after matching it to the certificate's public key. Each failure
 * becomes a std::runtime_error naming the file, with OpenSSL's last queued reason when Fail is
 * used; the queue is cleared where stale entries would mislead that message.
 */
#include "server/net/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <stdexcept>

namespace ssl = boost::asio::ssl;

namespace tarsel::server {

namespace {

// The last OpenSSL error as text (empties the error queue).
std::string OpenSslError()
{
    // Drains the whole queue and keeps only the last code, so the next message starts from an
    // empty queue; with no code at all the fixed fallback text is returned.
    unsigned long code = 0, last = 0;
    while ((code = ERR_get_error()) != 0)
        last = code;
    if (!last)
        return "bilinmeyen hata";
    char buf[256];
    ERR_error_string_n(last, buf, sizeof buf);
    return buf;
}

// Always throws; it reads the error queue at that moment, so it belongs right after the OpenSSL
// call that failed.
[[noreturn]] void Fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error("TLS: " + what + " (" + path + "): " + OpenSslError());
}

// A plain fopen before OpenSSL sees the path gives a missing or unreadable file its own message,
// without any OpenSSL reason; the file is closed at once.
void RequireReadable(const std::string &path, const char *what)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error(std::string("TLS: ") + what + " okunamıyor: " + path);
    std::fclose(f);
}

} // namespace

std::shared_ptr<ssl::context> MakeServerTlsContext(const TlsFiles &files)
{
    if (files.certificate.empty() || files.key.empty())
        throw std::runtime_error("TLS: sertifika ve anahtar dosyası birlikte verilmeli");
    RequireReadable(files.certificate, "sertifika dosyası");
    RequireReadable(files.key, "anahtar dosyası");
    if (!files.chain.empty())
        RequireReadable(files.chain, "sertifika zinciri dosyası");

    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_server);
    SSL_CTX *native = ctx->native_handle();
    // Errors queued earlier in the process would otherwise show up as the reason in the first Fail
    // message.
    ERR_clear_error();
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1)
        Fail("en düşük protokol sürümü ayarlanamadı", "TLS 1.2");
    // No session tickets: nothing to rotate, and resumption is of little use
    // to clients that keep their connections.
    SSL_CTX_set_options(native, SSL_OP_NO_TICKET | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);

    if (SSL_CTX_use_certificate_chain_file(native, files.certificate.c_str()) != 1)
        Fail("sertifika okunamadı", files.certificate);
    // add0 hands each certificate to the context on success, so only a refused one is freed here,
    // together with the BIO, before throwing.
    if (!files.chain.empty()) {
        BIO *bio = BIO_new_file(files.chain.c_str(), "r");
        if (!bio)
            Fail("sertifika zinciri okunamadı", files.chain);
        int added = 0;
        while (X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            if (SSL_CTX_add0_chain_cert(native, cert) != 1) {
                X509_free(cert);
                BIO_free(bio);
                Fail("sertifika zincirine eklenemedi", files.chain);
            }
            ++added;
        }
        BIO_free(bio);
        ERR_clear_error();  // the end of the file reads as an error
        if (added == 0)
            throw std::runtime_error("TLS: sertifika zinciri dosyasında sertifika yok: " + files.chain);
    }
    BIO *keyBio = BIO_new_file(files.key.c_str(), "r");
    // A file that does not open and a key that does not parse both leave key null and end in the
    // same failure.
    EVP_PKEY *key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    if (keyBio)
        BIO_free(keyBio);
    if (!key)
        Fail("özel anahtar okunamadı", files.key);
    // The key is compared with the public key of the certificate loaded above before it is
    // installed, so a mismatch throws with both file names.
    X509 *cert = SSL_CTX_get0_certificate(native);
    const bool belongs = cert && EVP_PKEY_eq(X509_get0_pubkey(cert), key) == 1;
    ERR_clear_error();
    if (!belongs) {
        EVP_PKEY_free(key);
        throw std::runtime_error("TLS: özel anahtar sertifikaya ait değil (" + files.key + ", " + files.certificate + ")");
    }
    // The context keeps its own reference to the key, so the local one is released at once,
    // whether or not installing worked.
    const int used = SSL_CTX_use_PrivateKey(native, key);
    EVP_PKEY_free(key);
    if (used != 1)
        Fail("özel anahtar kullanılamadı", files.key);
    if (SSL_CTX_check_private_key(native) != 1)
        throw std::runtime_error("TLS: özel anahtar sertifikaya ait değil (" + files.key + ", " + files.certificate +
                                 "): " + OpenSslError());
    return ctx;
}

std::string DescribeCertificate(ssl::context &context)
{
    X509 *cert = SSL_CTX_get0_certificate(context.native_handle());
    if (!cert)
        return "sertifika yok";
    std::string out;
    char name[512];
    // The subject is written into a 512-byte buffer; a longer one is cut short.
    X509_NAME_oneline(X509_get_subject_name(cert), name, sizeof name);
    out += name;
    BIO *bio = BIO_new(BIO_s_mem());
    if (bio) {
        // The expiry is printed into a memory BIO whose data is not NUL-terminated, so the
        // returned length sizes the string; if printing fails, only the subject is returned.
        if (ASN1_TIME_print(bio, X509_get0_notAfter(cert)) == 1) {
            char *data = nullptr;
            const long n = BIO_get_mem_data(bio, &data);
            out += ", geçerlilik sonu " + std::string(data, std::size_t(n));
        }
        BIO_free(bio);
    }
    return out;
}

} // namespace tarsel::server
