// Sessions of signed-in users (server/auth/sessions.h) and the passwords
// kept as hashes.

#include "server/base/log.h"
#include "server/base/password.h"
#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/db/schema.h"

#include <utility>
#include <vector>

namespace tarsel::server {

// Returns the statements that create the sessions table and its indexes on sirano and last_used. A
// user's sessions go with the user through the cascading foreign key.
QStringList SessionSchema()
{
    return {
        // Only the digest of a token is kept; times are seconds since 1970 (UTC).
        QStringLiteral(R"(CREATE TABLE sessions (
    token_digest   {{TEXT}} PRIMARY KEY,
    sirano         {{BIGINT}} NOT NULL REFERENCES users(sirano) ON DELETE CASCADE,
    bilgisayar_id  {{TEXT}} NOT NULL,
    address        {{TEXT}} NOT NULL DEFAULT '',
    created_at     {{BIGINT}} NOT NULL,
    last_used      {{BIGINT}} NOT NULL
))"),
        QStringLiteral("CREATE INDEX sessions_sirano ON sessions(sirano)"),
        QStringLiteral("CREATE INDEX sessions_last_used ON sessions(last_used)"),
    };
}

// Hashes every user password that is still stored plain and leaves stored hashes alone, so running
// it again changes nothing. All rows are read first, and the updates run only after the read has
// ended.
void HashStoredPasswords(Db &db)
{
    std::vector<std::pair<qint64, QString>> plain;
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, sifre FROM users"));
    const auto [colSirano, colSifre] = ColumnIndexes(q, "sirano", "sifre");
    while (q.next()) {
        const QString stored = q.value(colSifre).toString();
        if (!IsPasswordHash(stored.toUtf8())) plain.emplace_back(q.value(colSirano).toLongLong(), stored);
    }
    // Releases the SELECT's result set before the UPDATEs run on the same connection.
    q.finish();
    // When every password is already a hash, nothing is logged and nothing is written.
    if (plain.empty()) return;
    LogInfo("Şifreler özetleniyor: " + std::to_string(plain.size()) + " kullanıcı");
    for (const auto &[sirano, password] : plain)
        db.exec(QStringLiteral("UPDATE users SET sifre = ? WHERE sirano = ?"),
                {QString::fromLatin1(HashPassword(password)), sirano});
}

}  // namespace tarsel::server
