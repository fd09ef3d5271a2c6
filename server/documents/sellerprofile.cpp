/*
 * Reads the single seller_profile row with id 1 into a SellerProfile and turns its fields into the
 * text printed under the seller's name on documents. LoadSellerProfile falls back to
 * kDefaultSellerName when the row is missing or its name is blank. issuerLines then builds up to
 * three lines (address, contact, tax) and leaves out any group whose fields are all empty.
 */
#include "server/documents/sellerprofile.h"

#include "server/db/columns.h"
#include "server/db/pool.h"

namespace tarsel::server {

QStringList SellerProfile::issuerLines() const
{
    // Empty fields are skipped, and a group with no fields adds no line, so a profile holding only
    // a name yields an empty list; e.g. telefon "123" and web "w" alone give the single line "Tel:
    // 123  ·  w".
    QStringList lines;
    if (!adres.isEmpty()) lines << adres;
    QStringList contact;
    if (!telefon.isEmpty()) contact << QStringLiteral("Tel: ") + telefon;
    if (!email.isEmpty()) contact << email;
    if (!web.isEmpty()) contact << web;
    if (!contact.isEmpty()) lines << contact.join(QStringLiteral("  ·  "));
    QStringList tax;
    if (!vergiDairesi.isEmpty()) tax << vergiDairesi + QStringLiteral(" V.D.");
    if (!vergiNo.isEmpty()) tax << QStringLiteral("VKN ") + vergiNo;
    if (!mersisNo.isEmpty()) tax << QStringLiteral("Mersis ") + mersisNo;
    if (!tax.isEmpty()) lines << tax.join(QStringLiteral("  ·  "));
    return lines;
}

SellerProfile LoadSellerProfile(Db &db)
{
    SellerProfile p;
    QSqlQuery q = db.exec(QStringLiteral("SELECT unvan, adres, telefon, email, web, vergi_dairesi, vergi_no, mersis_no "
                                         "FROM seller_profile WHERE id = 1"));
    const auto [colUnvan, colAdres, colTelefon, colEmail, colWeb, colVergiDairesi, colVergiNo, colMersisNo] =
        ColumnIndexes(q, "unvan", "adres", "telefon", "email", "web", "vergi_dairesi", "vergi_no", "mersis_no");
    // With no row every field stays empty and only the name is filled in below.
    if (q.next()) {
        p.unvan = q.value(colUnvan).toString();
        p.adres = q.value(colAdres).toString();
        p.telefon = q.value(colTelefon).toString();
        p.email = q.value(colEmail).toString();
        p.web = q.value(colWeb).toString();
        p.vergiDairesi = q.value(colVergiDairesi).toString();
        p.vergiNo = q.value(colVergiNo).toString();
        p.mersisNo = q.value(colMersisNo).toString();
    }
    // A name made only of whitespace counts as missing too.
    if (p.unvan.trimmed().isEmpty()) p.unvan = QString::fromUtf8(kDefaultSellerName);
    return p;
}

}  // namespace tarsel::server
