/*
 * Answers the client's sign-in lookups and its account request. BuyukGetir builds the user record
 * registered for a machine id from one joined query. MobilCariBilgisiGetir builds the card of the
 * session's signed-in user, taking the user and machine from call_ rather than from its arguments,
 * and adds the account's debit and credit totals. MailGonserCari packs its arguments into an
 * OutboxRequest without a body and stores it as a password request through StoreOutboxRequest.
 */
#include "server/methods/signin.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/outbox.h"
#include "server/methods/support.h"

namespace tarsel::server {

// The user record registered for a machine. An unknown machine still gets a
// record, with Varmi false, so that the client can send it to the request
// page; its Version is the expected one so that no update is forced on it.
std::unique_ptr<TSonucBilgisi> SignInMethods::BuyukGetir(const QString &idsi)
{
    // The record carries the machine id and the expected version from the start, so every early
    // return below still has both.
    auto rec = std::make_unique<TSonucBilgisi>();
    rec->setBILGISAYARID(idsi);
    rec->setVersion(kExpectedClientVersion);
    // A blank id returns the bare record without querying.
    if (idsi.trimmed().isEmpty()) return rec;

    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT m.sirano, u.adi, u.email, u.aktif, u.musteri_tipi, u.versiyon, "
                       "       c.carino, c.cariadi, c.carikod, "
                       "       s.satici_no, s.adi AS satici_adi, s.telefon AS satici_telefon, s.email AS satici_email "
                       "FROM machines m "
                       "LEFT JOIN users u ON u.sirano = m.sirano "
                       "LEFT JOIN customers c ON c.carino = u.carino "
                       "LEFT JOIN salespeople s ON s.satici_no = COALESCE(c.satici_no, u.satici_no) "
                       "WHERE m.bilgisayar_id = ?"),
        {idsi});
    const auto [colSirano, colAdi, colEmail, colAktif, colMusteriTipi, colVersiyon, colCarino, colCariadi,
                colCarikod, colSaticiNo, colSaticiAdi, colSaticiTelefon, colSaticiEmail] =
        ColumnIndexes(q, "sirano", "adi", "email", "aktif", "musteri_tipi", "versiyon", "carino",
                      "cariadi", "carikod", "satici_no", "satici_adi", "satici_telefon", "satici_email");
    // No machine row means the record goes back with Varmi not set.
    if (!q.next()) return rec;

    rec->setVarmi(true);
    // A null adi means the LEFT JOIN found no user, so only Varmi is set.
    if (q.value(colAdi).isNull()) return rec;  // machine known, no user assigned yet
    rec->setSirano(q.value(colSirano).toInt());
    rec->setADI(q.value(colAdi).toString());
    // The password stays on the server: the sign-in checks it there.
    rec->setKullanicimail(q.value(colEmail).toString());
    rec->setAKTIF(q.value(colAktif).toInt());
    rec->setMusteriTipi(q.value(colMusteriTipi).toInt());
    // The user's stored versiyon replaces the expected version set at the start.
    rec->setVersion(q.value(colVersiyon).toInt());
    rec->setCARINO(q.value(colCarino).toInt());
    rec->setCariAdi(q.value(colCariadi).toString());
    rec->setcarikod(q.value(colCarikod).toString());
    // The salesperson comes from the account's satici_no, or from the user's when the account has
    // none or there is no account.
    rec->setSaticiNo(q.value(colSaticiNo).toInt());
    rec->setSaticiAdi(q.value(colSaticiAdi).toString());
    rec->setSaticiTelefon(q.value(colSaticiTelefon).toString());
    rec->setSaticiMail(q.value(colSaticiEmail).toString());
    return rec;
}

// The signed-in user's own card: sirano is theirs or 0 (the session has
// checked it), and the machine is the one the session signed in from,
// whatever _idsi says.
std::unique_ptr<TMobilCariBilgisi> SignInMethods::MobilCariBilgisiGetir(qint32, const QString &)
{
    // The caller's sirano is used and both parameters are ignored, so a client cannot ask for
    // another user's card.
    const Caller &caller = call_.caller();
    const QVariant userNo = caller.sirano;
    QString machine = call_.session->machine;

    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT u.adi, u.email AS kullanici_email, c.carino, c.carikod, c.cariadi, c.sehir, "
                       "c.ilce, c.adres1, "
                       "       c.adres2, c.tel1, c.tel2, c.gsm, c.fax1, c.fax2, c.email, c.vergi_dairesi, c.vergi_no, "
                       "       c.yetkili, c.ana_grup, c.alt_grup, c.ozel_kod, c.ulke, s.adi AS satici_adi, s.telefon "
                       "AS satici_telefon, "
                       "       s.email AS satici_email "
                       "FROM users u "
                       "LEFT JOIN customers c ON c.carino = u.carino "
                       "LEFT JOIN salespeople s ON s.satici_no = COALESCE(c.satici_no, u.satici_no) "
                       "WHERE u.sirano = ?"),
        {userNo});
    const auto [colAdi, colKullaniciEmail, colCarino, colCarikod, colCariadi, colSehir, colIlce,
                colAdres1, colAdres2, colTel1, colTel2, colGsm, colFax1, colFax2, colEmail, colVergiDairesi,
                colVergiNo, colYetkili, colAnaGrup, colAltGrup, colOzelKod, colUlke, colSaticiAdi, colSaticiTelefon,
                colSaticiEmail] =
        ColumnIndexes(q, "adi", "kullanici_email", "carino", "carikod", "cariadi", "sehir", "ilce",
                      "adres1", "adres2", "tel1", "tel2", "gsm", "fax1", "fax2", "email", "vergi_dairesi",
                      "vergi_no", "yetkili", "ana_grup", "alt_grup", "ozel_kod", "ulke", "satici_adi",
                      "satici_telefon", "satici_email");
    // A sirano with no users row gives nullptr instead of an empty card.
    if (!q.next()) return nullptr;

    auto card = std::make_unique<TMobilCariBilgisi>();
    card->setKULLANICIADI(q.value(colAdi).toString());
    card->setMAIL(q.value(colKullaniciEmail).toString());
    // hasAccount comes from the null test, because toInt on a null carino gives 0, which could not
    // be told apart from a real 0.
    const bool hasAccount = !q.value(colCarino).isNull();
    const int carino = q.value(colCarino).toInt();
    if (hasAccount) {
        card->setCARINO(carino);
        card->setCARIKOD(q.value(colCarikod).toString());
        card->setCARIADI(q.value(colCariadi).toString());
        card->setSEHIR(q.value(colSehir).toString());
        card->setILCE(q.value(colIlce).toString());
        card->setADRES1(q.value(colAdres1).toString());
        card->setADRES2(q.value(colAdres2).toString());
        card->setTEL1(q.value(colTel1).toString());
        card->setTEL2(q.value(colTel2).toString());
        card->setGSM(q.value(colGsm).toString());
        card->setFAX1(q.value(colFax1).toString());
        card->setFAX2(q.value(colFax2).toString());
        card->setEMAIL(q.value(colEmail).toString());
        card->setVERGIDAIRESI(q.value(colVergiDairesi).toString());
        card->setVERGINO(q.value(colVergiNo).toString());
        card->setYETKILI(q.value(colYetkili).toString());
        card->setAnaGrup(q.value(colAnaGrup).toString());
        card->setAltGrup(q.value(colAltGrup).toString());
        card->setOzelKod(q.value(colOzelKod).toString());
        card->setULKE(q.value(colUlke).toString());
    }
    // The salesperson fields are filled even without an account, since the join may still find one
    // through the user's satici_no.
    card->setSATICIADI(q.value(colSaticiAdi).toString());
    card->setSATICITELEFON(q.value(colSaticiTelefon).toString());
    card->setSATICIMAIL(q.value(colSaticiEmail).toString());
    // Finishes this query before the connection runs the next ones.
    q.finish();

    // When the session has no machine, the smallest bilgisayar_id registered for the user is used.
    // If the user has none, MIN yields null and the id becomes empty.
    if (machine.isEmpty())
        machine = db_.scalar(QStringLiteral("SELECT MIN(bilgisayar_id) FROM machines WHERE sirano = ?"), {userNo})
                      .toString();
    card->setBILGISAYARID(machine);

    if (hasAccount) {
        // COALESCE turns the sums of an account with no movements into 0 instead of null.
        QSqlQuery t =
            db_.exec(QStringLiteral("SELECT COALESCE(SUM(borc), 0) AS borc, COALESCE(SUM(alacak), 0) AS alacak "
                                    "FROM account_movements WHERE carino = ?"),
                     {carino});
        const auto [colBorc, colAlacak] = ColumnIndexes(t, "borc", "alacak");
        if (t.next()) {
            // Sums to the cent: the database may add binary fractions.
            const double borc = Cents(t.value(colBorc).toDouble());
            const double alacak = Cents(t.value(colAlacak).toDouble());
            card->setTLBORC(borc);
            card->setTLALACAK(alacak);
            // The difference is rounded again, because subtracting two cent values can leave a
            // binary fraction. For example, borc 150.10 and alacak 100.05 give 50.05.
            card->setTLBAKIYE(Cents(borc - alacak));
        }
    }
    return card;
}

qint32 SignInMethods::MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi,
                                     const QString &adres1, const QString &adres2, const QString &ilce,
                                     const QString &sehir, const QString &telefon, const QString &fax,
                                     const QString &vd, const QString &vn, const QString &yetkili,
                                     const QString &kullaniciadi, const QString &sifre, const QString &mail,
                                     const QString &kargoambar)
{
    // konu stays empty; no rule requires it for a password request.
    OutboxRequest r{idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi,
                    sifre, mail, kargoambar, QString()};
    StoreOutboxRequest(db_, OutboxKind::PasswordRequest, r);
    // A failure arrives as a thrown MethodError, so reaching here always returns 1 and the new row
    // number is dropped.
    return 1;
}

}  // namespace tarsel::server
