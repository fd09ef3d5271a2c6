#include "server/auth/caller.h"

#include "remote/baglantiu.h"
#include "server/db/columns.h"
#include "server/db/pool.h"

namespace tarsel::server {

namespace {

std::string Utf8(const QString &s) { return s.toStdString(); }

struct UserRow {
    Caller caller;
    bool active = false;
};

// User `sirano` as the users table has it; false when there is none.
bool LoadUser(Db &db, qint64 sirano, UserRow &row)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi, musteri_tipi, carino, satici_no, aktif "
                                         "FROM users WHERE sirano = ?"),
                          {sirano});
    if (!q.next()) return false;
    const auto [no, adi, tipi, carino, satici, aktif] =
        ColumnIndexes(q, "sirano", "adi", "musteri_tipi", "carino", "satici_no", "aktif");
    Caller &c = row.caller;
    c.sirano = q.value(no).toLongLong();
    c.name = q.value(adi).toString();
    c.type = q.value(tipi).toInt();
    c.carino = q.value(carino).isNull() ? 0 : q.value(carino).toInt();
    c.hasSalesperson = !q.value(satici).isNull();
    c.saticiNo = c.hasSalesperson ? q.value(satici).toLongLong() : 0;
    row.active = q.value(aktif).toInt() == 1;
    return true;
}

}  // namespace

Caller ResolveCaller(Db &db, const TSonucBilgisi *record)
{
    if (!record) throw MethodError("Oturum bilgisi gönderilmedi");
    if (record->Sirano() <= 0) throw MethodError("Oturum bilgisinde kullanıcı yok; lütfen yeniden giriş yapın");
    UserRow u;
    if (!LoadUser(db, record->Sirano(), u))
        throw MethodError("Kullanıcı bulunamadı (sıra no " + std::to_string(record->Sirano()) + ")");
    if (!u.active) throw MethodError("Kullanıcı hesabı etkin değil: " + Utf8(u.caller.name));
    return u.caller;
}

Caller RequireUser(Db &db, qint64 sirano, int carino)
{
    UserRow u;
    if (!LoadUser(db, sirano, u)) throw MethodError("Kullanıcı bulunamadı (" + std::to_string(sirano) + ")");
    if (!u.active) throw MethodError("Kullanıcı etkin değil: " + Utf8(u.caller.name));
    if (!u.caller.isStaff() && u.caller.carino != carino) throw MethodError("Bu cari hesapta işlem yetkiniz yok");
    return u.caller;
}

void CheckAccountExists(Db &db, int carino)
{
    if (carino <= 0) throw MethodError("Cari hesap seçilmedi");
    if (!db.scalar(QStringLiteral("SELECT carino FROM customers WHERE carino = ?"), {carino}).isValid())
        throw MethodError("Cari hesap bulunamadı (cari no " + std::to_string(carino) + ")");
}

void CheckAccountAccess(Db &db, const Caller &caller, int carino)
{
    CheckAccountExists(db, carino);
    if (!caller.isStaff() && caller.carino != carino)
        throw MethodError("Bu cari hesap için yetkiniz yok (cari no " + std::to_string(carino) + ")");
}

}  // namespace tarsel::server
