/*
 * Checks a request sent from the client and stores it as one outbox row, returning the new row's
 * number. StoreOutboxRequest first validates the machine id and looks the machine up, together
 * with the user and account registered for it. It then runs Check, which walks the kRules table
 * over the request's fields. Only when every check passes does it insert the row, so a thrown
 * MethodError leaves nothing stored.
 */
#include "server/methods/outbox.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/support.h"


namespace tarsel::server {

namespace {

// Empty after trimming spaces and control characters at both ends.
bool IsBlank(const QString &s)
{
    // The loop never runs for an empty string, so that string counts as blank. A single character
    // that is neither whitespace nor a control character makes the text non-blank.
    for (QChar c : s)
        if (!c.isSpace() && c.category() != QChar::Other_Control) return false;
    return true;
}

// The pointer to member lets one table drive the same checks over different fields of
// OutboxRequest. The label is used only in the too-long and invalid-character messages.
struct FieldRule {
    const QString OutboxRequest::*member;
    const char *label;
    // Message when the field is blank and the request kind needs it (the
    // texts the request windows show for the same check); nullptr = optional.
    const char *requiredForPassword;
    const char *requiredForMail;
};

// Fields are checked in table order, so the first failing field here decides the message. idsi is
// not in the table because StoreOutboxRequest checks it separately. A password request requires
// firmaadi through mail; a mail requires baslik and konu.
const FieldRule kRules[] = {
    {&OutboxRequest::baslik, "Başlık", nullptr, "Lütfen Başlık Giriniz !"},
    {&OutboxRequest::firmaadi, "Firma Adı", "Firma Adı boş olamaz !", nullptr},
    {&OutboxRequest::adres1, "Adres", "Adres boş olamaz !", nullptr},
    {&OutboxRequest::adres2, "Adres2", nullptr, nullptr},
    {&OutboxRequest::ilce, "İlçe", "İlçe Adı boş olamaz !", nullptr},
    {&OutboxRequest::sehir, "Şehir", "Şehir Adı boş olamaz !", nullptr},
    {&OutboxRequest::telefon, "Telefon", "Telefon  boş olamaz !", nullptr},
    {&OutboxRequest::fax, "Fax", nullptr, nullptr},
    {&OutboxRequest::vd, "Vergi Dairesi", nullptr, nullptr},
    {&OutboxRequest::vn, "Vergi No", nullptr, nullptr},
    {&OutboxRequest::yetkili, "Yetkili", "Yetkili  boş olamaz !", nullptr},
    {&OutboxRequest::kullaniciadi, "Kullanıcı Adı", "Kullanıcı  boş olamaz !", nullptr},
    {&OutboxRequest::sifre, "Şifre", "Şifre  boş olamaz !", nullptr},
    {&OutboxRequest::mail, "Mail", "Mail  boş olamaz !", nullptr},
    {&OutboxRequest::kargoambar, "Kargo Ambar", nullptr, nullptr},
    {&OutboxRequest::konu, "Mesaj", nullptr, "Lütfen Konu Giriniz !"},
};

// For each field, the length is checked first, then NUL characters, then blankness. A
// 501-character adres1 therefore throws the too-long message even for a mail, where adres1 is
// optional.
void Check(const OutboxRequest &r, OutboxKind kind)
{
    for (const FieldRule &rule : kRules) {
        const QString &value = r.*rule.member;
        // Only the mail body konu gets the 20000 limit; every other field gets 500, counted in
        // QString units.
        const int limit = rule.member == &OutboxRequest::konu ? kOutboxBodyLimit : kOutboxFieldLimit;
        if (value.size() > limit)
            throw MethodError(std::string(rule.label) + " alanı çok uzun (en çok " + std::to_string(limit) +
                              " karakter)");
        if (value.contains(QChar(0)))
            throw MethodError(std::string(rule.label) + " alanında geçersiz karakter var");
        // The message for the request kind is chosen here; nullptr makes the field optional for
        // that kind, so a blank value passes.
        const char *required = kind == OutboxKind::PasswordRequest ? rule.requiredForPassword : rule.requiredForMail;
        if (required && IsBlank(value)) throw MethodError(required);
    }
}

}  // namespace

qint64 StoreOutboxRequest(Db &db, OutboxKind kind, const OutboxRequest &r)
{
    if (IsBlank(r.idsi)) throw MethodError("Bilgisayar kimliği boş; istek kaydedilmedi");
    if (r.idsi.size() > kOutboxFieldLimit || r.idsi.contains(QChar(0)))
        throw MethodError("Bilgisayar kimliği geçersiz; istek kaydedilmedi");

    // The LEFT JOIN keeps a machine with no user, in which case carino comes back null and is
    // stored as such. Only the first matching row is read.
    QSqlQuery who = db.exec(QStringLiteral("SELECT m.sirano, u.carino FROM machines m "
                                           "LEFT JOIN users u ON u.sirano = m.sirano WHERE m.bilgisayar_id = ?"),
                            {r.idsi});
    const auto [colSirano, colCarino] = ColumnIndexes(who, "sirano", "carino");
    if (!who.next())
        throw MethodError("Bu bilgisayar (" + r.idsi.toStdString() + ") sistemde kayıtlı değil; istek kaydedilmedi");
    const QVariant userNo = who.value(colSirano);
    const QVariant carino = who.value(colCarino);
    // Finishes the lookup query before the insert runs on the same connection.
    who.finish();

    // The field checks run only after the machine lookup, so an unregistered machine is reported
    // before any field error.
    Check(r, kind);

    const QString when = NowUtcText();
    const QString tur = kind == OutboxKind::PasswordRequest ? QStringLiteral("SIFRE_ISTEGI") : QStringLiteral("MAIL");
    QSqlQuery ins = db.exec(
        QStringLiteral("INSERT INTO outbox (tur, zaman, bilgisayar_id, kullanici_sirano, carino, baslik, "
                       "firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, "
                       "sifre, mail, kargoambar, konu) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING sirano"),
        {tur, when, r.idsi, userNo, carino, Text(r.baslik), Text(r.firmaadi), Text(r.adres1), Text(r.adres2),
         Text(r.ilce), Text(r.sehir), Text(r.telefon), Text(r.fax), Text(r.vd), Text(r.vn), Text(r.yetkili),
         Text(r.kullaniciadi), Text(r.sifre), Text(r.mail), Text(r.kargoambar), Text(r.konu)});
    const int insSirano = ColumnIndex(ins.record(), "sirano");
    // RETURNING yields the new sirano; 0 is returned if no row comes back.
    const qint64 id = ins.next() ? ins.value(insSirano).toLongLong() : 0;
    return id;
}

}  // namespace tarsel::server
