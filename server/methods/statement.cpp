/*
 * Builds the history tables a client reads for one account: the running statement, an invoice's
 * lines and its totals, the lines of a collection or payment movement, and the card receipt PDF of
 * a virtual POS payment. Each method queries through db_ and throws MethodError when the requested
 * record is missing. Columns are read by name through ColumnIndexes, but each output row is built
 * positionally, so the order of values must follow the order of addColumn calls. Money passes
 * through ToCents or Cents, so amounts come out rounded to cents. SanalposSiranoVer turns a
 * movement number into the receipt number that SAnalPosPdfVer takes.
 */
#include "server/methods/history.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/documents/receipt.h"
#include "server/methods/support.h"

#include <QDate>

namespace tarsel::server {

namespace {

// Movement kinds (account_movements.tur).
constexpr int kKindCollection = 3;
// Tahsilat accepts only movements of this kind and of kKindCollection. A movement of any other
// kind with the same idno is reported as not found.
constexpr int kKindPayment = 4;

// Shared by FaturaGetir and FaturaAltGetir when an idno has no invoice.
QString InvoiceNotFound(qint32 idnosu) { return QStringLiteral("Fatura bulunamadı (evrak %1)").arg(idnosu); }

}  // namespace

// ---------------------------------------------------------------- statement

DataTable HistoryMethods::CariEkstreVer(qint32 carino)
{
    // The columns are added before any check, so even the early return for carino <= 0 gives a
    // table with the full layout and no rows.
    DataTable t;
    t.addColumn(QStringLiteral("CARINO"), FieldType::Int32);
    t.addColumn(QStringLiteral("TARIH"), FieldType::DateTime);
    t.addColumn(QStringLiteral("TURADI"), FieldType::String, 30);
    t.addColumn(QStringLiteral("EVRAK"), FieldType::String, 20);
    t.addColumn(QStringLiteral("BORC"), FieldType::Float64);
    t.addColumn(QStringLiteral("ALACAK"), FieldType::Float64);
    t.addColumn(QStringLiteral("KUR"), FieldType::String, 5);
    t.addColumn(QStringLiteral("BAKIYE"), FieldType::Float64);
    t.addColumn(QStringLiteral("D"), FieldType::String, 1);
    t.addColumn(QStringLiteral("IDNO"), FieldType::Int32);
    t.addColumn(QStringLiteral("ACIKLAMA"), FieldType::String, 100);
    // A number of zero or below returns the empty table without an error. A positive number with
    // no customers row throws instead.
    if (carino <= 0) return t;
    if (!db_.scalar(QStringLiteral("SELECT carino FROM customers WHERE carino = ?"), {carino}).isValid())
        throw MethodError(QStringLiteral("Cari hesap bulunamadı (%1)").arg(carino).toStdString());

    // Ordering by date and then idno fixes the order of same-day movements, and with it the
    // running balance shown on each row.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT idno, tarih, turadi, evrakno, borc, alacak, kur, aciklama "
                                          "FROM account_movements WHERE carino = ? ORDER BY tarih, idno"),
                           {carino});
    const auto [colIdno, colTarih, colTuradi, colEvrakno, colBorc, colAlacak, colKur, colAciklama] =
        ColumnIndexes(q, "idno", "tarih", "turadi", "evrakno", "borc", "alacak", "kur", "aciklama");
    // The balance is summed in integer cents so no floating error builds up over many rows. For
    // example, borc 10.10 and alacak 3.05 add 1010 - 305 = 705 cents, shown as 7.05.
    qint64 balance = 0;  // cents
    while (q.next()) {
        const qint64 borc = ToCents(q.value(colBorc));
        const qint64 alacak = ToCents(q.value(colAlacak));
        balance += borc - alacak;
        // D is B while the running balance is above zero, A while it is below, and a single space
        // when it is exactly zero.
        const QString side = balance > 0 ? QStringLiteral("B") : balance < 0 ? QStringLiteral("A") : QStringLiteral(" ");
        // Amounts are turned back from cents into doubles for the Float64 columns. The values
        // follow the addColumn order above.
        t.appendRow({carino, DateCell(q.value(colTarih)), q.value(colTuradi), q.value(colEvrakno), double(borc) / 100.0,
                     double(alacak) / 100.0, q.value(colKur), double(balance) / 100.0, side, q.value(colIdno),
                     q.value(colAciklama)});
    }
    return t;
}

// ----------------------------------------------------------------- invoices

DataTable HistoryMethods::FaturaGetir(qint32 carino, qint32 idnosu)
{
    // The owner is found through the invoice's movement. Because of the inner join, an invoice
    // without a matching movement also counts as not found.
    const QVariant owner = db_.scalar(QStringLiteral("SELECT m.carino FROM invoices i "
                                                     "JOIN account_movements m ON m.idno = i.idno WHERE i.idno = ?"),
                                      {idnosu});
    if (!owner.isValid()) throw MethodError(InvoiceNotFound(idnosu).toStdString());
    // An invoice that belongs to another account is refused with a not-found error naming both
    // numbers, so no lines are returned.
    if (owner.toInt() != carino)
        throw MethodError(QStringLiteral("Fatura bulunamadı (evrak %1, cari %2)").arg(idnosu).arg(carino).toStdString());

    DataTable t;
    // Each helper appends one column in call order. The row built below must list its values in
    // exactly this order.
    auto text = [&](const char *name, int size) { t.addColumn(QString::fromLatin1(name), FieldType::String, size); };
    auto real = [&](const char *name) { t.addColumn(QString::fromLatin1(name), FieldType::Float64); };
    auto date = [&](const char *name) { t.addColumn(QString::fromLatin1(name), FieldType::DateTime); };
    auto integer = [&](const char *name) { t.addColumn(QString::fromLatin1(name), FieldType::Int32); };
    // Shown.
    text("OEMNO", 30);
    text("STOKADI", 100);
    text("FINISHKOD", 30);
    text("MARKA", 40);
    text("MODEL", 60);
    text("ANAGRUP", 40);
    text("BIRIM", 10);
    real("STOKHAR_MIKTAR");
    real("STOKHAR_TLBIRIMFIYATI");
    real("STOKHAR_TLTUTAR");
    real("STOKHAR_INDIRIM1");
    real("STOKHAR_INDIRIM2");
    real("KDV");
    real("STOKHAR_TOPLAMINDIRIM");
    real("STOKHAR_TOPLAMMASRAF");
    real("STOKHAR_NETTLBIRIMFIYATI");
    real("STOKHAR_NETTLTUTAR");
    // Offered in the column chooser.
    text("OZELKOD", 30);
    text("BARKOD", 30);
    date("STOKHAR_HAREKETTARIHI");
    text("STOKHAR_HAREKETTIPI2", 30);
    text("EVRAKNO", 20);
    real("STOKHAR_TLVERGI");
    text("IRSALIYEEVRAKNO", 20);
    date("STOKHAR_IRSTARIHI");
    text("SATIRACIKLMASI", 100);
    text("STOKHAR_SAAT", 5);
    integer("STOKHAR_VADE");
    text("SIPARISEVRAKNO", 20);
    date("SIPARISTARIHI");
    text("IRSALIYETIP2", 30);
    // Carried along, never shown.
    for (const char *n : {"STOKHAR_INDIRIM3", "STOKHAR_INDIRIM4", "STOKHAR_INDIRIM5", "STOKHAR_INDIRIM6",
                          "STOKHAR_INDIRIM7", "STOKHAR_INDIRIM8", "STOKHAR_DOVIZBIRIMFIYATI", "STOKHAR_DOVIZVERGI",
                          "STOKHAR_DOVIZTUTAR"})
        real(n);
    text("STOKHAR_PARTI", 20);
    text("STOKHAR_BEDEN", 10);
    text("STOKHAR_RENK", 20);
    for (const char *n : {"STOKHAR_MASRAF1", "STOKHAR_MASRAF2", "STOKHAR_DOVIZTOPLAMINDIRIM",
                          "STOKHAR_DOVIZTOPLAMMASRAF", "STOKHAR_NETDOVIZBIRIMFIYATI", "STOKHAR_NETDOVIZTUTAR",
                          "STOKHAR_KURTL"})
        real(n);
    text("SIPARISTIPI", 30);
    integer("IRSALIYETIPINO");
    text("STOKCARIKOD", 30);
    integer("SUBE_NO");
    integer("STOKHAR_CARINO");
    text("KUR_KURSIMGE", 5);
    text("SATICIADI", 60);
    text("URETICIKODU", 30);
    text("DPKOD", 20);
    text("ENADI", 100);
    text("PKOD", 20);
    text("BELGENO", 20);
    integer("IDNO");

    // The numbered comments in the SQL are only a guide; values are located by column name through
    // ColumnIndexes.
    QSqlQuery q = db_.exec(
        QStringLiteral(
            "SELECT l.oemno, l.stokadi, l.finishkod, l.marka, l.model, l.anagrup, l.birim, l.miktar, "   // 0-7
            "       l.birim_fiyat, l.tutar, l.indirim1, l.indirim2, l.kdv, l.toplam_indirim, l.masraf, "    // 8-14
            "       l.net_birim_fiyat, l.net_tutar, l.ozelkod, l.barkod, m.tarih, i.hareket_tipi, "         // 15-20
            "       m.evrakno, l.vergi, i.irsaliye_no, i.irsaliye_tarihi, l.satir_aciklamasi, i.saat, "    // 21-26
            "       i.vade_gun, i.siparis_evrakno, i.siparis_tarihi, i.irsaliye_tipi, i.siparis_tipi, "    // 27-31
            "       c.carikod, i.sube_no, m.carino, m.kur, i.satici_adi, l.ureticikodu, l.stokno, i.belge_no " // 32-39
            "FROM invoice_lines l "
            "JOIN invoices i ON i.idno = l.idno "
            "JOIN account_movements m ON m.idno = i.idno "
            "LEFT JOIN customers c ON c.carino = m.carino "
            "WHERE l.idno = ? ORDER BY l.sira, l.satir_id"),
        {idnosu});
    const auto [colOemno, colStokadi, colFinishkod, colMarka, colModel, colAnagrup, colBirim, colMiktar,
                colBirimFiyat, colTutar, colIndirim1, colIndirim2, colKdv, colToplamIndirim, colMasraf,
                colNetBirimFiyat, colNetTutar, colOzelkod, colBarkod, colTarih, colHareketTipi, colEvrakno,
                colVergi, colIrsaliyeNo, colIrsaliyeTarihi, colSatirAciklamasi, colSaat, colVadeGun,
                colSiparisEvrakno, colSiparisTarihi, colIrsaliyeTipi, colSiparisTipi, colCarikod, colSubeNo,
                colCarino, colKur, colSaticiAdi, colUreticikodu, colBelgeNo] =
        ColumnIndexes(q, "oemno", "stokadi", "finishkod", "marka", "model", "anagrup", "birim", "miktar",
                      "birim_fiyat", "tutar", "indirim1", "indirim2", "kdv", "toplam_indirim", "masraf",
                      "net_birim_fiyat", "net_tutar", "ozelkod", "barkod", "tarih", "hareket_tipi", "evrakno",
                      "vergi", "irsaliye_no", "irsaliye_tarihi", "satir_aciklamasi", "saat", "vade_gun",
                      "siparis_evrakno", "siparis_tarihi", "irsaliye_tipi", "siparis_tipi", "carikod", "sube_no",
                      "carino", "kur", "satici_adi", "ureticikodu", "belge_no");
    while (q.next()) {
        // Computed once because it fills both STOKHAR_TOPLAMMASRAF and, further on,
        // STOKHAR_MASRAF1.
        const double masraf = Cents(q.value(colMasraf).toDouble());
        QVariantList row{q.value(colOemno), q.value(colStokadi), q.value(colFinishkod), q.value(colMarka),
                         q.value(colModel), q.value(colAnagrup), q.value(colBirim), q.value(colMiktar).toDouble(),
                         Cents(q.value(colBirimFiyat).toDouble()), Cents(q.value(colTutar).toDouble()),
                         q.value(colIndirim1).toDouble(), q.value(colIndirim2).toDouble(), q.value(colKdv).toDouble(),
                         Cents(q.value(colToplamIndirim).toDouble()), masraf,
                         Cents(q.value(colNetBirimFiyat).toDouble()), Cents(q.value(colNetTutar).toDouble()),
                         // chooser
                         q.value(colOzelkod), q.value(colBarkod), DateCell(q.value(colTarih)), q.value(colHareketTipi),
                         q.value(colEvrakno), Cents(q.value(colVergi).toDouble()), q.value(colIrsaliyeNo),
                         DateCell(q.value(colIrsaliyeTarihi)), q.value(colSatirAciklamasi), q.value(colSaat),
                         q.value(colVadeGun), q.value(colSiparisEvrakno), DateCell(q.value(colSiparisTarihi)),
                         q.value(colIrsaliyeTipi)};
        // Never shown: no further discounts, no foreign currency.
        for (int i = 0; i < 9; ++i) row << 0.0;
        // These three empty strings fill STOKHAR_PARTI, STOKHAR_BEDEN and STOKHAR_RENK. The nine
        // zeros just before cover STOKHAR_INDIRIM3 through STOKHAR_DOVIZTUTAR.
        row << QString() << QString() << QString();
        // The line cost is repeated as STOKHAR_MASRAF1. MASRAF2 and the four foreign currency
        // columns are zero, and STOKHAR_KURTL is 1.0.
        row << masraf << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1.0;
        // IRSALIYETIPINO is 0, carikod fills STOKCARIKOD, and DPKOD, ENADI and PKOD are left
        // empty. IDNO repeats the requested idnosu.
        row << q.value(colSiparisTipi) << 0 << q.value(colCarikod) << q.value(colSubeNo) << q.value(colCarino)
            << q.value(colKur) << q.value(colSaticiAdi) << q.value(colUreticikodu) << QString() << QString()
            << QString() << q.value(colBelgeNo) << idnosu;
        t.appendRow(row);
    }
    // An owned invoice with no lines returns the column layout with no rows.
    return t;
}

DataTable HistoryMethods::FaturaAltGetir(qint32 idnosu)
{
    // The LEFT JOIN and COALESCE let an invoice with no lines still give one row, with a line
    // count of 0 and zero sums. An invoice with no movement gives no row and throws below.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT m.evrakno, COUNT(l.satir_id) AS satir_sayisi, COALESCE(SUM(l.tutar), 0) AS tutar, "
                       "       COALESCE(SUM(l.toplam_indirim), 0) AS indirim, COALESCE(SUM(l.masraf), 0) AS masraf, "
                       "       COALESCE(SUM(l.vergi), 0) AS vergi "
                       "FROM invoices i JOIN account_movements m ON m.idno = i.idno "
                       "LEFT JOIN invoice_lines l ON l.idno = i.idno "
                       "WHERE i.idno = ? GROUP BY m.evrakno"),
        {idnosu});
    const auto [colEvrakno, colSatirSayisi, colTutar, colIndirim, colMasraf, colVergi] =
        ColumnIndexes(q, "evrakno", "satir_sayisi", "tutar", "indirim", "masraf", "vergi");
    if (!q.next()) throw MethodError(InvoiceNotFound(idnosu).toStdString());
    const double toplam = Cents(q.value(colTutar).toDouble());
    const double indirim = Cents(q.value(colIndirim).toDouble());
    const double masraf = Cents(q.value(colMasraf).toDouble());
    const double kdv = Cents(q.value(colVergi).toDouble());
    // The base is the total minus discounts plus costs, each rounded to cents. For example, 100.00
    // - 10.00 + 2.50 = 92.50; with 16.65 VAT, KDVDAHIL becomes 109.15.
    const double matrah = Cents(toplam - indirim + masraf);

    DataTable t;
    t.addColumn(QStringLiteral("IDNO"), FieldType::Int32);
    t.addColumn(QStringLiteral("EVRAKNO"), FieldType::String, 20);
    t.addColumn(QStringLiteral("SATIRSAYISI"), FieldType::Int32);
    t.addColumn(QStringLiteral("TOPLAM"), FieldType::Float64);
    t.addColumn(QStringLiteral("TOPLAMINDIRIM"), FieldType::Float64);
    t.addColumn(QStringLiteral("TOPLAMMASRAF"), FieldType::Float64);
    t.addColumn(QStringLiteral("MATRAH"), FieldType::Float64);
    t.addColumn(QStringLiteral("KDVTUTAR"), FieldType::Float64);
    t.addColumn(QStringLiteral("KDVDAHIL"), FieldType::Float64);
    t.appendRow({idnosu, q.value(colEvrakno), q.value(colSatirSayisi), toplam, indirim, masraf, matrah, kdv,
                 Cents(matrah + kdv)});
    return t;
}

// -------------------------------------------------------------- collections

DataTable HistoryMethods::Tahsilat(qint32 idnosu)
{
    // Only the first row is used.
    QSqlQuery m = db_.exec(QStringLiteral("SELECT tarih, turadi, evrakno, borc, alacak, kur, aciklama "
                                          "FROM account_movements WHERE idno = ? AND tur IN (?, ?)"),
                           {idnosu, kKindCollection, kKindPayment});
    const auto [colTarih, colTuradi, colEvrakno, colBorc, colAlacak, colKur, colAciklama] =
        ColumnIndexes(m, "tarih", "turadi", "evrakno", "borc", "alacak", "kur", "aciklama");
    if (!m.next())
        throw MethodError(QStringLiteral("Tahsilat veya tediye evrakı bulunamadı (%1)").arg(idnosu).toStdString());
    const QVariant date = DateCell(m.value(colTarih));
    const QVariant kind = m.value(colTuradi);
    const QVariant evrak = m.value(colEvrakno);
    // Both sides are added, so the amount is positive whichever side the movement is booked on.
    // For example, borc 0 and alacak 250.00 give 250.00.
    const double amount = Cents(m.value(colBorc).toDouble() + m.value(colAlacak).toDouble());
    const QVariant currency = m.value(colKur);
    const QVariant note = m.value(colAciklama);
    // Only the first row was needed, so the result is released before the line query runs.
    m.finish();

    // Column names as the collection window shows them.
    DataTable t;
    t.addColumn(QStringLiteral("Tarih"), FieldType::DateTime);
    t.addColumn(QStringLiteral("Türü"), FieldType::String, 20);
    t.addColumn(QStringLiteral("Cins"), FieldType::String, 20);
    t.addColumn(QStringLiteral("Vade"), FieldType::DateTime);
    t.addColumn(QStringLiteral("Tutar"), FieldType::Float64);
    t.addColumn(QStringLiteral("EvrakNo"), FieldType::String, 20);
    t.addColumn(QStringLiteral("Ref"), FieldType::String, 40);
    t.addColumn(QStringLiteral("Saat"), FieldType::String, 5);
    t.addColumn(QStringLiteral("Kur"), FieldType::String, 5);
    t.addColumn(QStringLiteral("KurTL"), FieldType::Float64);
    t.addColumn(QStringLiteral("Açıklama"), FieldType::String, 100);
    t.addColumn(QStringLiteral("Döviz Tutar"), FieldType::Float64);

    QSqlQuery q = db_.exec(QStringLiteral("SELECT cins, vade, tutar, evrakno, ref, saat, kur, kur_tl, aciklama, "
                                          "doviz_tutar FROM collection_lines WHERE idno = ? ORDER BY sira, satir_id"),
                           {idnosu});
    const auto [qCins, qVade, qTutar, qEvrakno, qRef, qSaat, qKur, qKurTl, qAciklama,
                qDovizTutar] =
        ColumnIndexes(q, "cins", "vade", "tutar", "evrakno", "ref", "saat", "kur", "kur_tl", "aciklama",
                      "doviz_tutar");
    while (q.next()) {
        // A line without its own document number shows the movement's number instead.
        const QString lineEvrak = q.value(qEvrakno).toString();
        t.appendRow({date, kind, q.value(qCins), DateCell(q.value(qVade)), Cents(q.value(qTutar).toDouble()),
                     lineEvrak.isEmpty() ? evrak : QVariant(lineEvrak), q.value(qRef), q.value(qSaat),
                     q.value(qKur), q.value(qKurTl).toDouble(), q.value(qAciklama),
                     Cents(q.value(qDovizTutar).toDouble())});
    }
    // A movement recorded without its lines still shows its amount.
    if (t.rowCount() == 0)
        t.appendRow({date, kind, QString(), date, amount, evrak, QString(), QString(), currency, 1.0, note, 0.0});
    // When the movement has no lines, the fallback row uses the movement's date as Vade, an empty
    // Cins, KurTL 1.0 and a foreign amount of 0.
    return t;
}

qint32 HistoryMethods::SanalposSiranoVer(qint32 idnosu)
{
    // A movement without a virtual POS receipt gives an invalid value and so returns 0.
    const QVariant v = db_.scalar(QStringLiteral("SELECT sirano FROM pos_receipts WHERE idno = ?"), {idnosu});
    // The value is read as 64-bit and then narrowed to qint32.
    return v.isValid() ? qint32(v.toLongLong()) : 0;
}

QByteArray HistoryMethods::SAnalPosPdfVer(qint32 sirano, qint64 &boy)
{
    // Reset first, so a throw below leaves the caller's size at 0.
    boy = 0;
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT p.islem_zamani, p.tutar, p.taksit, p.kart_sahibi, p.kart_no, p.kart_tipi, p.banka, "
                       "       p.onay_kodu, p.referans_no, p.siparis_no, p.islem_tipi, m.evrakno, c.carikod, c.cariadi "
                       "FROM pos_receipts p JOIN account_movements m ON m.idno = p.idno "
                       "LEFT JOIN customers c ON c.carino = m.carino WHERE p.sirano = ?"),
        {sirano});
    const auto [colIslemZamani, colTutar, colTaksit, colKartSahibi, colKartNo, colKartTipi, colBanka, colOnayKodu,
                colReferansNo, colSiparisNo, colIslemTipi, colEvrakno, colCarikod, colCariadi] =
        ColumnIndexes(q, "islem_zamani", "tutar", "taksit", "kart_sahibi", "kart_no", "kart_tipi", "banka",
                      "onay_kodu", "referans_no", "siparis_no", "islem_tipi", "evrakno", "carikod", "cariadi");
    if (!q.next())
        throw MethodError(QStringLiteral("Sanal POS dekontu bulunamadı (sıra no %1)").arg(sirano).toStdString());
    CardReceipt r;
    r.sirano = sirano;
    // The time is parsed from text in this fixed format. Text in any other format gives an invalid
    // QDateTime rather than an error.
    r.zaman = QDateTime::fromString(q.value(colIslemZamani).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.tutar = Cents(q.value(colTutar).toDouble());
    r.taksit = q.value(colTaksit).toInt();
    r.kartSahibi = q.value(colKartSahibi).toString();
    r.kartNo = q.value(colKartNo).toString();
    r.kartTipi = q.value(colKartTipi).toString();
    r.banka = q.value(colBanka).toString();
    r.onayKodu = q.value(colOnayKodu).toString();
    r.referansNo = q.value(colReferansNo).toString();
    r.siparisNo = q.value(colSiparisNo).toString();
    r.islemTipi = q.value(colIslemTipi).toString();
    r.evrakNo = q.value(colEvrakno).toString();
    r.cariKod = q.value(colCarikod).toString();
    r.cariAdi = q.value(colCariadi).toString();
    // The query is finished before db_ is handed to the PDF builder.
    q.finish();
    QByteArray pdf = MakeCardReceiptPdf(db_, r);
    // The size is reported in bytes, and it matches the returned array.
    boy = pdf.size();
    return pdf;
}

}  // namespace tarsel::server
