#pragma once
// Passwords as the server keeps them: Argon2id hashes in the encoded form
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>", each with its own
// random salt and its own cost, so that a stored hash stays verifiable when
// the cost of new hashes changes. A password itself is never stored, logged
// or answered.

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace tarsel::server {

// The cost of a new hash. The default takes about 100 ms and 64 MiB on one
// core of an ordinary server; `tarsel-server` can set another in its
// configuration ([security] password_passes / password_memory).
struct PasswordCost {
    unsigned long long passes = 3;
    std::size_t memoryBytes = std::size_t(64) << 20;
};

// The encoded hash of a password (UTF-8). Throws std::runtime_error when the
// hash cannot be made (out of memory).
QByteArray HashPassword(const QString &password, const PasswordCost &cost = {});

// True when the password matches the encoded hash. A stored value that is not
// such a hash matches nothing.
bool VerifyPassword(const QByteArray &encodedHash, const QString &password);

// True for a value in the encoded Argon2id form (as opposed to a password
// written in plain text by an older version).
bool IsPasswordHash(const QByteArray &stored);

}  // namespace tarsel::server
