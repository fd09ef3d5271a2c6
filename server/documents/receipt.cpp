/*
 * Builds the PDF receipt for a card payment and spells amounts in Turkish words.
 * MakeCardReceiptPdf loads the seller profile from the database and fills a PdfReport with the
 * payment fields, an installment plan split in whole cents, and the totals. It adds the amount in
 * words from AmountInTurkishWords as a note, renders the document, and turns a PdfError into a
 * MethodError.
 */
#include "server/documents/receipt.h"

#include "server/documents/pdfwriter.h"
#include "server/documents/sellerprofile.h"
#include "server/base/values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tarsel::server {

QByteArray MakeCardReceiptPdf(Db &db, const CardReceipt &r)
{
    const SellerProfile seller = LoadSellerProfile(db);
    PdfReport doc;
    doc.setTitle(QStringLiteral("Sanal POS Tahsilat Dekontu"));
    // The sequence number is zero-padded to at least six digits, so 42 prints as 000042.
    doc.setSubtitle(QStringLiteral("Dekont No: %1").arg(r.sirano, 6, 10, QLatin1Char('0')));
    doc.setIssuer(seller.unvan, seller.issuerLines());
    doc.addField(QStringLiteral("İşlem Tarihi"), FormatDateTimeTr(r.zaman));
    doc.addField(QStringLiteral("İşlem Tipi"), r.islemTipi);
    doc.addField(QStringLiteral("Cari Kodu"), r.cariKod);
    doc.addField(QStringLiteral("Tahsilat Evrak No"), r.evrakNo);
    doc.addField(QStringLiteral("Cari Ünvanı"), r.cariAdi);
    doc.addField(QStringLiteral("Kart Sahibi"), r.kartSahibi);
    doc.addField(QStringLiteral("Kart Numarası"), MaskCardNumber(r.kartNo));
    doc.addField(QStringLiteral("Kart Tipi"), r.kartTipi);
    doc.addField(QStringLiteral("Banka"), r.banka);
    // A taksit of 1 or less (including 0 or a negative value) prints as a single payment; the plan
    // below also clamps it to one part.
    doc.addField(QStringLiteral("Taksit"), r.taksit <= 1 ? QStringLiteral("Tek Çekim") : QStringLiteral("%1 Taksit").arg(r.taksit));
    doc.addField(QStringLiteral("Onay Kodu"), r.onayKodu);
    doc.addField(QStringLiteral("Referans No"), r.referansNo);
    doc.addField(QStringLiteral("Sipariş No"), r.siparisNo);
    doc.addField(QStringLiteral("Tutar"), FormatMoneyTr(r.tutar) + QStringLiteral(" TL"));

    // Installment plan: equal parts to the cent, the remainder on the first.
    const int n = std::max(1, r.taksit);
    const qint64 total = ToCents(r.tutar);
    const qint64 part = total / n;
    // Every part but the first is the floored share, and the first absorbs the leftover cents.
    // Example: 100,00 TL in 3 installments gives total 10000, part 3333 and first 10000 - 6666 =
    // 3334, so the rows always add up exactly to the amount.
    const qint64 first = total - part * (n - 1);
    doc.setColumns({{QStringLiteral("Taksit"), 1, Qt::AlignHCenter},
                    {QStringLiteral("Vade Tarihi"), 2, Qt::AlignHCenter},
                    {QStringLiteral("Tutar (TL)"), 2, Qt::AlignRight}});
    // Due dates step by whole months from the payment day. QDate::addMonths moves to the last day
    // of the month when that day number does not exist in the target month.
    const QDate start = r.zaman.date();
    for (int i = 0; i < n; ++i)
        doc.addRow({QStringLiteral("%1 / %2").arg(i + 1).arg(n), FormatDateTr(start.addMonths(i)),
                    FormatMoneyTr(double(i == 0 ? first : part) / 100.0)});
    doc.addTotal(QStringLiteral("Taksit Sayısı"), QString::number(n));
    doc.addTotal(QStringLiteral("Toplam Tutar"), FormatMoneyTr(r.tutar) + QStringLiteral(" TL"), true);
    doc.addNote(QStringLiteral("Yalnız: ") + AmountInTurkishWords(r.tutar) + QLatin1Char('.'));
    doc.addNote(QStringLiteral("Bu dekont, %1 adına sanal POS üzerinden kredi kartı ile yapılan tahsilatın bilgi "
                               "amaçlı dökümüdür. Taksit vadeleri kartı veren bankanın hesap kesim tarihlerine göre "
                               "değişebilir. Kart numarasının yalnızca maskelenmiş hali saklanır.")
                    .arg(seller.unvan));
    doc.setFooter(seller.unvan + QStringLiteral(" B2B · Oluşturma: ") +
                  FormatDateTimeTr(QDateTime::currentDateTime()));
    try {
        return doc.render();
    } catch (const PdfError &e) {
        // Rethrown as MethodError with the same Turkish text, which may reach the client.
        throw MethodError(e.what());
    }
}

// Spells the lira part and then, only when non-zero, the kuruş part. For example, 12.00 gives "on
// iki Türk lirası" with no kuruş words.
QString AmountInTurkishWords(double amount)
{
    static const char *const ones[] = {"", "bir", "iki", "üç", "dört", "beş", "altı", "yedi", "sekiz", "dokuz"};
    static const char *const tens[] = {"", "on", "yirmi", "otuz", "kırk", "elli", "altmış", "yetmiş", "seksen", "doksan"};
    static const char *const groups[] = {"", "bin", "milyon", "milyar", "trilyon"};

    auto below1000 = [&](int n) {
        QStringList w;
        // Splits a value below 1000 into hundreds, tens and ones digits. Example: 450 gives h=4,
        // t=5, o=0, which yields "dört yüz elli".
        const int h = n / 100, t = (n / 10) % 10, o = n % 10;
        // Hundreds take a digit word only from 200 up; 100–199 start with a bare "yüz".
        if (h > 1) w << QString::fromUtf8(ones[h]);
        if (h >= 1) w << QStringLiteral("yüz");
        if (t) w << QString::fromUtf8(tens[t]);
        if (o) w << QString::fromUtf8(ones[o]);
        return w;
    };
    auto words = [&](qint64 n) {
        if (n == 0) return QStringLiteral("sıfır");
        QStringList out;
        for (int g = 4; g >= 0; --g) {
            // Walks the groups from trilyon (1000^4) down to units, skipping zero chunks, so
            // 1000000 prints just "bir milyon".
            const qint64 scale = qint64(std::pow(1000.0, g));
            const int chunk = int((n / scale) % 1000);
            if (chunk == 0) continue;
            if (!(g == 1 && chunk == 1)) out << below1000(chunk);  // "bin", not "bir bin"
            if (g > 0) out << QString::fromUtf8(groups[g]);
        }
        return out.join(QLatin1Char(' '));
    };
    const qint64 cents = ToCents(std::fabs(amount));
    // The "eksi" prefix is added only when the absolute amount has non-zero cents, so a negative
    // amount that comes out as zero cents reads as plain "sıfır Türk lirası".
    QString text = amount < 0 && cents > 0 ? QStringLiteral("eksi ") : QString();
    text += words(cents / 100) + QStringLiteral(" Türk lirası");
    if (cents % 100) text += QLatin1Char(' ') + words(cents % 100) + QStringLiteral(" kuruş");
    return text;
}

}  // namespace tarsel::server
