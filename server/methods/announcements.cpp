/*
 * Serves the customer console's start-page content from the database: badge counts, the opening
 * adverts shown today, the scrolling ticker, three banner pictures, the downloadable documents and
 * the mail form that is stored in the outbox. All advert queries share one date filter, so the
 * count, the fetch by position and the full list agree on the same day. Document names pass
 * through SafeDocumentFileName both when listed and when downloaded, and DocumentIconIndex picks
 * the list's icon from that cleaned name.
 */
#include "server/methods/announcements.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/catalogue.h"
#include "server/methods/outbox.h"
#include "server/methods/support.h"
#include "util/money.h"

#include <QDate>

#include <algorithm>

namespace tarsel::server {

namespace {

// Today's date in DayText form, bound to both placeholders of kAdvertFilter.
QString Today() { return DayText(QDate::currentDate()); }

// Adverts shown today, in display order.
const char *const kAdvertFilter = "aktif = 1 AND (baslangic IS NULL OR baslangic <= ?) AND (bitis IS NULL OR bitis >= ?)";

// The picture bytes go out as upper-case hex text; an advert without a picture gives an empty
// string.
std::unique_ptr<TAcilisEkran> AdvertFrom(const QSqlQuery &q)
{
    const auto [sirano, baslik, arama, resim] = ColumnIndexes(q, "sirano", "baslik", "arama", "resim");
    auto ad = std::make_unique<TAcilisEkran>();
    ad->setSiraNo(q.value(sirano).toInt());
    ad->setBaslik(q.value(baslik).toString());
    ad->setArama(q.value(arama).toString());
    const QByteArray picture = q.value(resim).toByteArray();
    ad->setResim(QString::fromLatin1(picture.toHex().toUpper()));
    return ad;
}

}  // namespace

// ------------------------------------------------------------------ badges

// One row: basket lines of the session's account, new stock items, campaign
// items, opening adverts shown today, the account's balance. The counts are
// the row counts of the lists the tabs show, so badge and tab agree.
DataTable AnnouncementMethods::BalonGetir(const TSonucBilgisi *bil)
{
    // With carino 0 the access check is skipped and basket and balance stay 0, while the new and
    // campaign counts are still computed for carino 0.
    const int carino = RequireRecord(bil).CARINO();
    const Caller &caller = call_.caller();
    int basket = 0;
    double balance = 0;
    if (carino > 0) {
        CheckAccountAccess(db_, caller, carino);
        basket = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM basket_lines WHERE carino = ?"), {carino}).toInt();
        balance = RoundTo2Decimals(
            db_.scalar(QStringLiteral("SELECT bakiye FROM customers WHERE carino = ?"), {carino}).toDouble());
    }
    // The new and campaign badges are the row counts of the same catalogue methods the tabs call,
    // so each badge runs that tab's whole query.
    CatalogueMethods catalogue(call_);
    const int fresh = int(catalogue.YenilerVer2(carino).rowCount());
    const int campaign = int(catalogue.KampanyaliVer2(carino, caller.type).rowCount());
    const int adverts = AcilisReklamAdet();
    DataTable t;
    t.addColumns({
                      {"SEPET", FieldType::Int32, 0},
                      {"YENI", FieldType::Int32, 0},
                      {"KAMPANYA", FieldType::Int32, 0},
                      {"DUYURU", FieldType::Int32, 0},
                      {"BAKIYE", FieldType::Float64, 0},
                  });
    t.appendRow({basket, fresh, campaign, adverts, balance});
    return t;
}

// ------------------------------------------------------------------ adverts

qint32 AnnouncementMethods::AcilisReklamAdet()
{
    // Today is bound twice, for the start and the end bound; a null start or end leaves that side
    // open, and inactive adverts never count.
    const QString today = Today();
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM opening_adverts WHERE ") + QLatin1String(kAdvertFilter),
                      {today, today})
        .toInt();
}

std::unique_ptr<TAcilisEkran> AnnouncementMethods::AcilisREklamVer(qint32 sira)
{
    const QString today = Today();
    // sira is a zero-based position in display order (sira, then sirano): sira 2 skips two adverts
    // and returns the third. A negative position or one past the end falls through to the error,
    // which reports the current total.
    if (sira >= 0) {
        QSqlQuery q = db_.exec(QStringLiteral("SELECT sirano, baslik, arama, resim FROM opening_adverts WHERE ") +
                                   QLatin1String(kAdvertFilter) +
                                   QStringLiteral(" ORDER BY sira, sirano LIMIT 1 OFFSET ?"),
                               {today, today, sira});
        if (q.next()) return AdvertFrom(q);
    }
    throw MethodError(QStringLiteral("Açılış reklamı bulunamadı (sıra %1, toplam %2)")
                          .arg(sira)
                          .arg(AcilisReklamAdet())
                          .toStdString());
}

std::unique_ptr<TAcilisEkranlariki> AnnouncementMethods::AcilisEkranlarVer2()
{
    const QString today = Today();
    QSqlQuery q = db_.exec(QStringLiteral("SELECT sirano, baslik, arama, resim FROM opening_adverts WHERE ") +
                               QLatin1String(kAdvertFilter) + QStringLiteral(" ORDER BY sira, sirano"),
                           {today, today});
    // Each advert is built by AdvertFrom and moved into the list, keeping the query's display
    // order.
    std::vector<TAcilisEkran> list;
    while (q.next()) list.push_back(std::move(*AdvertFrom(q)));
    auto all = std::make_unique<TAcilisEkranlariki>();
    all->setEkranlar(std::move(list));
    return all;
}

// ------------------------------------------------------ banners and ticker

QString AnnouncementMethods::KayanYaziGetir()
{
    // Blank and whitespace-only entries are dropped so no empty slot appears between separators:
    // "A", " ", "B" give A, kTickerSeparator, B.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT metin FROM ticker_items WHERE aktif = 1 ORDER BY sira, sirano"));
    const int colMetin = ColumnIndex(q.record(), "metin");
    QStringList items;
    while (q.next()) {
        const QString s = q.value(colMetin).toString();
        if (!s.trimmed().isEmpty()) items << s;
    }
    return items.join(QString::fromLatin1(kTickerSeparator));
}

QByteArray AnnouncementMethods::banner(int place, qint64 &size)
{
    // place 1, 2 and 3 serve the three BannerResimVer methods; without a row the bytes are empty
    // and size is 0.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT resim FROM banners WHERE yer = ?"), {place});
    const int colResim = ColumnIndex(q.record(), "resim");
    QByteArray bytes = q.next() ? q.value(colResim).toByteArray() : QByteArray();
    size = bytes.size();
    return bytes;
}

QByteArray AnnouncementMethods::BannerResimVer(qint64 &size) { return banner(1, size); }
QByteArray AnnouncementMethods::BannerResimVer2(qint64 &size) { return banner(2, size); }
QByteArray AnnouncementMethods::BannerResimVer3(qint64 &size) { return banner(3, size); }

// ---------------------------------------------------------------- documents

int DocumentIconIndex(const QString &fileName)
{
    // Only the last path component counts, whichever slash separates it, and the extension is
    // taken from the last dot, compared in upper case: "C:\x\Rapor.Pdf" gives ".PDF" and icon 4,
    // "README" has no dot and gives 0.
    QString name = fileName;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    const QString ext = name.mid(dot).toUpper();
    if (ext == u".PDF") return 4;
    if (ext == u".XLSX" || ext == u".XLS") return 6;
    if (ext == u".BMP" || ext == u".PNG" || ext == u".JPG") return 2;
    if (ext == u".DOC" || ext == u".DOCX") return 3;
    if (ext == u".PPT" || ext == u".PPTX") return 5;
    if (ext == u".MDB") return 1;
    return 0;
}

QString SafeDocumentFileName(const QString &name)
{
    // Directory parts are dropped as in DocumentIconIndex, and control characters and the
    // characters Windows forbids in names become underscores; e.g. " a:b?.txt. " becomes "
    // a_b_.txt. ", loses the trailing space and dot, then the leading space, giving "a_b_.txt".
    QString s = name;
    const qsizetype slash = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) s = s.mid(slash + 1);
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control || QStringLiteral("<>:\"|?*").contains(c)) c = QLatin1Char('_');
    // Windows drops trailing dots and spaces; leading ones hide the name.
    while (!s.isEmpty() && (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))) s.chop(1);
    while (!s.isEmpty() && s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    // A name left empty, or "..", becomes "belge"; a lone "." was already stripped to empty above.
    // The result is cut to 200 characters.
    if (s.isEmpty() || s == u"..") s = QStringLiteral("belge");
    return s.left(200);
}

// Lists only active documents in display order; ILERI is always 0 and TUR is the icon index of the
// cleaned file name.
DataTable AnnouncementMethods::DosyaListesi2()
{
    DataTable t;
    t.addColumn(QStringLiteral("SIRANO"), FieldType::Int32);
    t.addColumn(QStringLiteral("ACIKLAMA"), FieldType::String, 200);
    t.addColumn(QStringLiteral("DOSYAYOL"), FieldType::String, 255);
    t.addColumn(QStringLiteral("TUR"), FieldType::Int32);
    t.addColumn(QStringLiteral("ILERI"), FieldType::Int32);
    t.addColumn(QStringLiteral("TARIH"), FieldType::DateTime);
    t.addColumn(QStringLiteral("BOYUT"), FieldType::Int64);
    QSqlQuery q = db_.exec(QStringLiteral("SELECT sirano, aciklama, dosya_adi, tarih, boyut FROM documents "
                                          "WHERE aktif = 1 ORDER BY sira, sirano"));
    const auto [colSirano, colAciklama, colDosyaAdi, colTarih, colBoyut] =
        ColumnIndexes(q, "sirano", "aciklama", "dosya_adi", "tarih", "boyut");
    while (q.next()) {
        const QString file = SafeDocumentFileName(q.value(colDosyaAdi).toString());
        t.appendRow({q.value(colSirano), q.value(colAciklama), file, DocumentIconIndex(file), 0,
                     DateCell(q.value(colTarih)), q.value(colBoyut)});
    }
    return t;
}

QByteArray AnnouncementMethods::BelgeIndir(qint32 sirano, qint64 &size, QString &adi)
{
    // The outputs are cleared first, so a missing or inactive document leaves size 0 and an empty
    // name when the error is thrown; inactive ones are treated as missing, matching the list.
    size = 0;
    adi.clear();
    QSqlQuery q = db_.exec(QStringLiteral("SELECT dosya_adi, icerik FROM documents WHERE sirano = ? AND aktif = 1"),
                           {sirano});
    const auto [colDosyaAdi, colIcerik] = ColumnIndexes(q, "dosya_adi", "icerik");
    if (!q.next()) throw MethodError(QStringLiteral("Belge bulunamadı (sıra no %1)").arg(sirano).toStdString());
    adi = SafeDocumentFileName(q.value(colDosyaAdi).toString());
    QByteArray content = q.value(colIcerik).toByteArray();
    size = content.size();
    return content;
}

// --------------------------------------------------------------- mail form

qint32 AnnouncementMethods::MailGonserCariNormal(const QString &, const QString &baslik, const QString &firmaadi,
                                          const QString &adres1, const QString &adres2, const QString &ilce,
                                          const QString &sehir, const QString &telefon, const QString &fax,
                                          const QString &vd, const QString &vn, const QString &yetkili,
                                          const QString &kullaniciadi, const QString &, const QString &mail,
                                          const QString &kargoambar, const QString &konu)
{
    // A message to the seller carries no password, whatever the client sends
    // in its password field: the outbox is read by people.
    // The sender is the session's user on the machine it signed in from,
    // whatever machine the call names.
    const QString machine = call_.session ? call_.session->machine : QString();
    OutboxRequest r{machine, baslik, firmaadi, adres1, adres2,
                    ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, QString(), mail, kargoambar, konu};
    StoreOutboxRequest(db_, OutboxKind::Mail, r);
    // Returns 1 once the request has been stored.
    return 1;
}

}  // namespace tarsel::server
