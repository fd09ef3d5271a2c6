#include "server/base/password.h"

#include <sodium.h>

#include <stdexcept>

namespace tarsel::server {

namespace {
void InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}
}  // namespace

QByteArray HashPassword(const QString &password, const PasswordCost &cost)
{
    InitSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), std::size_t(utf8.size()), cost.passes, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hash could not be made (out of memory)");
    return QByteArray(out);
}

bool VerifyPassword(const QByteArray &encodedHash, const QString &password)
{
    if (!IsPasswordHash(encodedHash)) return false;
    InitSodium();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(encodedHash.constData(), utf8.constData(), std::size_t(utf8.size())) == 0;
}

bool IsPasswordHash(const QByteArray &stored)
{
    return stored.startsWith("$argon2id$") && stored.size() < crypto_pwhash_STRBYTES;
}

}  // namespace tarsel::server
