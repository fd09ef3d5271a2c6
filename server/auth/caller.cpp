/*
 * Reads user rows into UserRecord and checks an account number against a Caller. Both loaders
 * select the same seven columns and share ReadUser. The account checks throw MethodError with the
 * text for the caller.
 */
#include "server/auth/caller.h"

#include "server/db/columns.h"
#include "server/db/pool.h"

namespace tarsel::server {

namespace {

std::optional<UserRecord> ReadUser(QSqlQuery &q)
{
    // Column positions are found by name before reading, so the SELECT's column order does not
    // matter.
    const auto [no, adi, tipi, carino, satici, aktif, sifre] =
        ColumnIndexes(q, "sirano", "adi", "musteri_tipi", "carino", "satici_no", "aktif", "sifre");
    // Only the first row is read; no row means no such user or machine.
    if (!q.next()) return std::nullopt;
    UserRecord u;
    Caller &c = u.caller;
    c.sirano = q.value(no).toLongLong();
    c.name = q.value(adi).toString();
    c.type = q.value(tipi).toInt();
    // NULL account and salesperson both become 0, and hasSalesperson keeps a NULL salesperson
    // apart from a stored 0.
    c.carino = q.value(carino).isNull() ? 0 : q.value(carino).toInt();
    c.hasSalesperson = !q.value(satici).isNull();
    c.saticiNo = c.hasSalesperson ? q.value(satici).toLongLong() : 0;
    // Only the value 1 counts as active; NULL (read as 0) or any other number is inactive.
    u.active = q.value(aktif).toInt() == 1;
    u.passwordHash = q.value(sifre).toString().toUtf8();
    return u;
}

}  // namespace

std::optional<UserRecord> LoadUser(Db &db, qint64 sirano)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi, musteri_tipi, carino, satici_no, aktif, sifre "
                                         "FROM users WHERE sirano = ?"),
                          {sirano});
    return ReadUser(q);
}

std::optional<UserRecord> LoadUserOfMachine(Db &db, const QString &machineId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT u.sirano, u.adi, u.musteri_tipi, u.carino, u.satici_no, u.aktif, "
                                         "u.sifre FROM machines m JOIN users u ON u.sirano = m.sirano "
                                         "WHERE m.bilgisayar_id = ?"),
                          {machineId});
    return ReadUser(q);
}

void CheckAccountExists(Db &db, int carino)
{
    // Zero or negative numbers are refused before any query, as no account chosen.
    if (carino <= 0) throw MethodError("Cari hesap seçilmedi");
    // An invalid result from scalar is taken to mean that no row came back.
    if (!db.scalar(QStringLiteral("SELECT carino FROM customers WHERE carino = ?"), {carino}).isValid())
        throw MethodError("Cari hesap bulunamadı (cari no " + std::to_string(carino) + ")");
}

void CheckAccountAccess(Db &db, const Caller &caller, int carino)
{
    // Existence is checked first, so a customer naming a missing account gets the not-found text,
    // not the permission one.
    CheckAccountExists(db, carino);
    if (!caller.isStaff() && caller.carino != carino)
        throw MethodError("Bu cari hesap için yetkiniz yok (cari no " + std::to_string(carino) + ")");
}

}  // namespace tarsel::server
