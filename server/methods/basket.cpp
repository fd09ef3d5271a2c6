/*
 * Basket methods for one customer account: listing its lines, adding and changing lines with
 * prices and discount rates, removing lines, listing delivery types and carriers, turning the
 * selected lines into an order, and a warning about overdue debt. The add, change, remove and
 * order methods validate their input, check that the caller may use the account, and then work
 * inside a database transaction that calls LockBasket before reading any line. Every stored line
 * amount is computed by ComputeLineAmounts and checked by AmountBinds before it is written.
 * SiparisKaydet copies the kOrderedLineColumns of the selected lines into order_lines and deletes
 * those lines from basket_lines in the same transaction.
 */
#include "server/methods/basket.h"

#include "server/methods/pricing.h"
#include "server/methods/stocksearch.h"
#include "server/db/cursor.h"
#include "server/methods/support.h"
#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/documents/reports.h"
#include "server/base/log.h"
#include "util/money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarsel::server {

namespace {

// Longest note of an order.
constexpr int kMaxOrderNote = 4000;

// The columns of a basket line that its order line copies, by the same names
// in both tables.
constexpr std::array<const char *, 22> kOrderedLineColumns = {
    "stokno", "barkod", "stokadi", "miktar", "birimfiyat", "ilk_fiyat", "ind1", "ind2", "ind3", "ind4", "kdv", "k",
    "tutar", "indirim_tutar", "net_birimfiyat", "net_tutar", "vergi_tutari", "veren_id", "verilis_tarihi", "kur",
    "kurtl", "aciklama"};

// Quantities are whole pieces, from 1.
void CheckQuantity(double miktar) { CheckWholeQuantity(miktar, "Miktar", 1); }

// Validates four discount rates in the given order and returns them unchanged, or throws. For
// example 0, 10, 5, 100 passes, while 101 or -1 in any position throws.
Rates CheckedRates(double r1, double r2, double r3, double r4)
{
    Rates r{r1, r2, r3, r4};
    // The isfinite test is needed because NaN fails both v < 0 and v > 100 and would otherwise
    // pass.
    for (double v : r)
        if (!std::isfinite(v) || v < 0 || v > 100)
            throw MethodError("İndirim oranları 0 ile 100 arasında olmalıdır");
    return r;
}

// A priced stock item for a basket line.
struct PricedItem {
    QString code, name;
    double vatRate = 0;
    ItemPrice price;
};

// Prices one active stock item the way the account's stock search shows it. Returns nullopt when
// the item does not exist or is not active, and SepetEkle2 turns that into an error.
std::optional<PricedItem> PriceForAccount(Db &db, int stokno, int carino)
{
    // Loaded first: no other statement may run while a result is being read.
    const AccountPricing account = LoadAccountPricing(db, carino);
    // The account is bound before stokno, so it fills a placeholder in StockSelectSql's own text,
    // ahead of the stokno in the appended WHERE clause.
    RowCursor q(db, StockSelectSql() + QStringLiteral(" WHERE s.stokno = ? AND s.aktif = 1"), {carino, stokno});
    // StockRowsToTable applies the account's pricing, so FIYAT, K and IND1..IND4 below are the
    // account's values and not the list values.
    DataTable t = StockRowsToTable(q, account);
    if (t.rowCount() == 0) return std::nullopt;
    PricedItem p;
    p.code = t.text(0, QStringLiteral("BARKOD"));
    p.name = t.text(0, QStringLiteral("ADI"));
    p.vatRate = t.number(0, QStringLiteral("KDV"));
    p.price.price = t.number(0, QStringLiteral("FIYAT"));
    p.price.k = t.int32(0, QStringLiteral("K"));
    // The grid columns IND1..IND4 go into rates[0]..rates[3], the same order the basket columns
    // ind1..ind4 use.
    for (int i = 0; i < 4; ++i) p.price.rates[std::size_t(i)] = t.number(0, QStringLiteral("IND%1").arg(i + 1));
    return p;
}

// The computed columns of a basket line: tutar, indirim_tutar,
// net_birimfiyat, net_tutar, vergi_tutari.
QVariantList AmountBinds(const LineAmounts &a)
{
    // Throws before anything is bound. The order of the returned values matches the tutar,
    // indirim_tutar, net_birimfiyat, net_tutar, vergi_tutari placeholders in the INSERT and UPDATE
    // statements that append this list.
    CheckStorableAmounts({a.amount, a.discountAmount, a.netUnitPrice, a.netAmount, a.taxAmount});
    return {a.amount, a.discountAmount, a.netUnitPrice, a.netAmount, a.taxAmount};
}

}  // namespace

// ---------------------------------------------------------------------------
// Access

void BasketMethods::RequireAccount(int carino)
{
    // A number of 0 or below is rejected without a query. scalar returns an invalid QVariant when
    // no customer row matches.
    if (carino <= 0 || !db_.scalar(QStringLiteral("SELECT 1 FROM customers WHERE carino = ?"), {carino}).isValid())
        throw MethodError("Cari hesap bulunamadı (" + std::to_string(carino) + ")");
}

// Must run first inside the caller's transaction. The INSERT creates the account's basket row the
// first time and does nothing on later calls. The UPDATE then writes that row, so a second
// transaction on the same account waits for the row lock until the first one ends. This is what
// keeps concurrent adds and orders from working on the same lines at once.
void BasketMethods::LockBasket(int carino)
{
    db_.exec(QStringLiteral("INSERT INTO baskets (carino) VALUES (?) ON CONFLICT (carino) DO NOTHING"), {carino});
    // surum goes up by one on every change, and degistirme records the change time in UTC text.
    db_.exec(QStringLiteral("UPDATE baskets SET surum = surum + 1, degistirme = ? WHERE carino = ?"), {NowUtcText(), carino});
}

// ---------------------------------------------------------------------------
// Basket

DataTable BasketMethods::SepetVer2(qint32 carino)
{
    // Lists all lines of one account in the client's fixed grid layout, one row per basket line.
    DataTable t;
    // appendRow below fills these columns by position, so a new column needs its value at the same
    // position in that list.
    t.addColumns({
        {"SEC", FieldType::Int32, 0},            {"VERILISTARIHI", FieldType::DateTime, 0},
        {"BARKOD", FieldType::String, 30},       {"OEMNO", FieldType::String, 30},
        {"STOKADI", FieldType::String, 100},     {"MIKTAR", FieldType::Float64, 0},
        {"BIRIMFIYAT", FieldType::Float64, 0},   {"TUTAR", FieldType::Float64, 0},
        {"INDIRIMYAZI", FieldType::String, 30},  {"NETBIRIMFIYAT", FieldType::Float64, 0},
        {"NETTUTAR", FieldType::Float64, 0},     {"VEREN", FieldType::String, 40},
        {"DURUM", FieldType::Int32, 0},          {"SIRANO", FieldType::Int32, 0},
        {"SIPARISNO", FieldType::Int32, 0},      {"CARINO", FieldType::Int32, 0},
        {"TARIH", FieldType::DateTime, 0},       {"AKTAR", FieldType::Int32, 0},
        {"STOKNO", FieldType::Int32, 0},         {"FINISHKOD", FieldType::String, 30},
        {"INDIRIMORANI1", FieldType::Float64, 0}, {"INDIRIMORANI2", FieldType::Float64, 0},
        {"INDIRIMORANI3", FieldType::Float64, 0}, {"INDIRIMTUTAR", FieldType::Float64, 0},
        {"KDV", FieldType::Float64, 0},          {"VERGITUTARI", FieldType::Float64, 0},
        {"KUR", FieldType::String, 5},           {"KURTL", FieldType::Float64, 0},
        {"VERENIDNO", FieldType::Int32, 0},      {"SAAT", FieldType::String, 5},
        {"TESLIMID", FieldType::Int32, 0},       {"KARGOID", FieldType::Int32, 0},
        {"ACIKLAMA", FieldType::String, 200},    {"IDNO", FieldType::Int32, 0},
        {"VERENSIRANO", FieldType::Int32, 0},    {"CARIKOD", FieldType::String, 30},
        {"CARIADI", FieldType::String, 100},     {"OEM1", FieldType::String, 30},
        {"OEM2", FieldType::String, 30},         {"OEM3", FieldType::String, 30},
        {"OEM4", FieldType::String, 30},         {"STOK_STOKNO", FieldType::Int32, 0},
        {"URETICIKODU", FieldType::String, 30},  {"DIGERADI", FieldType::String, 100},
        {"DPKOD", FieldType::String, 20},        {"MARKA", FieldType::String, 40},
        {"MODEL", FieldType::String, 60},        {"ANAGRUP", FieldType::String, 40},
        {"OZELKOD", FieldType::String, 20},      {"PKOD", FieldType::String, 20},
        {"KALAN", FieldType::Float64, 0},        {"INDIRIMORANI4", FieldType::Float64, 0},
        {"ILKFIYAT", FieldType::Float64, 0},     {"K", FieldType::Int32, 0},
    });

    // The inner JOIN on stock leaves out a line whose stock row is missing. The LEFT JOINs give an
    // empty VEREN, CARIKOD or CARIADI when the user or customer row is missing.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT b.sirano, b.sec, b.verilis_tarihi, b.barkod, s.oemno, b.stokadi, b.miktar, "
                       "b.birimfiyat, b.tutar, b.ind1, b.ind2, b.ind3, b.ind4, b.net_birimfiyat, b.net_tutar, "
                       "u.adi, s.durum, b.carino, b.stokno, s.finish_kod, b.indirim_tutar, b.kdv, "
                       "b.vergi_tutari, b.kur, b.kurtl, b.veren_id, b.aciklama, c.carikod, c.cariadi, "
                       "s.oem1, s.oem2, s.oem3, s.oem4, s.uretici_kodu, s.diger_adi, s.dp_kod, s.marka, "
                       "s.model, s.ana_grup, s.ozel_kod, s.p_kod, s.kalan, b.ilk_fiyat, b.k "
                       "FROM basket_lines b "
                       "JOIN stock s ON s.stokno = b.stokno "
                       "LEFT JOIN users u ON u.sirano = b.veren_id "
                       "LEFT JOIN customers c ON c.carino = b.carino "
                       "WHERE b.carino = ? ORDER BY b.sirano"),
        {carino});
    // Indexes are looked up once by name, so reading each row by index does not depend on the
    // order of the SELECT list.
    const auto [colSirano, colSec, colVerilisTarihi, colBarkod, colOemno, colStokadi, colMiktar, colBirimfiyat,
                colTutar, colInd1, colInd2, colInd3, colInd4, colNetBirimfiyat, colNetTutar, colAdi, colDurum,
                colCarino, colStokno, colFinishKod, colIndirimTutar, colKdv, colVergiTutari, colKur, colKurtl,
                colVerenId, colAciklama, colCarikod, colCariadi, colOem1, colOem2, colOem3, colOem4, colUreticiKodu,
                colDigerAdi, colDpKod, colMarka, colModel, colAnaGrup, colOzelKod, colPKod, colKalan, colIlkFiyat,
                colK] =
        ColumnIndexes(q, "sirano", "sec", "verilis_tarihi", "barkod", "oemno", "stokadi", "miktar", "birimfiyat",
                      "tutar", "ind1", "ind2", "ind3", "ind4", "net_birimfiyat", "net_tutar", "adi", "durum",
                      "carino", "stokno", "finish_kod", "indirim_tutar", "kdv", "vergi_tutari", "kur", "kurtl",
                      "veren_id", "aciklama", "carikod", "cariadi", "oem1", "oem2", "oem3", "oem4", "uretici_kodu",
                      "diger_adi", "dp_kod", "marka", "model", "ana_grup", "ozel_kod", "p_kod", "kalan",
                      "ilk_fiyat", "k");
    while (q.next()) {
        // verilis_tarihi is stored as UTC text from NowUtcText. It is shown in local time: TARIH
        // is that local date at midnight, and SAAT is its HH:mm, or empty when the stored text
        // does not parse.
        const QDateTime given = LocalFromUtcText(q.value(colVerilisTarihi).toString());
        // The four stored rates give both the INDIRIMYAZI text and the separate INDIRIMORANI1..4
        // columns. SIPARISNO, AKTAR, TESLIMID, KARGOID and IDNO are always 0 for a basket line.
        const Rates rates{q.value(colInd1).toDouble(), q.value(colInd2).toDouble(), q.value(colInd3).toDouble(),
                          q.value(colInd4).toDouble()};
        t.appendRow({
            q.value(colSec).toInt(),                                   // SEC
            OleFromDateTime(given),                                    // VERILISTARIHI
            q.value(colBarkod).toString(),                             // BARKOD
            q.value(colOemno).toString(),                              // OEMNO
            q.value(colStokadi).toString(),                            // STOKADI
            q.value(colMiktar).toDouble(),                             // MIKTAR
            q.value(colBirimfiyat).toDouble(),                         // BIRIMFIYAT
            q.value(colTutar).toDouble(),                              // TUTAR
            RatesText(rates),                                          // INDIRIMYAZI
            q.value(colNetBirimfiyat).toDouble(),                      // NETBIRIMFIYAT
            q.value(colNetTutar).toDouble(),                           // NETTUTAR
            q.value(colAdi).toString(),                                // VEREN
            q.value(colDurum).toInt(),                                 // DURUM
            q.value(colSirano).toInt(),                                // SIRANO
            0,                                                         // SIPARISNO
            q.value(colCarino).toInt(),                                // CARINO
            OleFromDateTime(QDateTime(given.date(), QTime(0, 0))),     // TARIH
            0,                                                         // AKTAR
            q.value(colStokno).toInt(),                                // STOKNO
            q.value(colFinishKod).toString(),                          // FINISHKOD
            rates[0], rates[1], rates[2],                              // INDIRIMORANI1..3
            q.value(colIndirimTutar).toDouble(),                       // INDIRIMTUTAR
            q.value(colKdv).toDouble(),                                // KDV
            q.value(colVergiTutari).toDouble(),                        // VERGITUTARI
            q.value(colKur).toString(),                                // KUR
            q.value(colKurtl).toDouble(),                              // KURTL
            q.value(colVerenId).toInt(),                               // VERENIDNO
            given.isValid() ? given.toString(QStringLiteral("HH:mm")) : QString(),  // SAAT
            0, 0,                                                      // TESLIMID, KARGOID
            q.value(colAciklama).toString(),                           // ACIKLAMA
            0,                                                         // IDNO
            q.value(colVerenId).toInt(),                               // VERENSIRANO
            q.value(colCarikod).toString(), q.value(colCariadi).toString(),  // CARIKOD, CARIADI
            q.value(colOem1).toString(), q.value(colOem2).toString(),  // OEM1, OEM2
            q.value(colOem3).toString(), q.value(colOem4).toString(),  // OEM3, OEM4
            q.value(colStokno).toInt(),                                // STOK_STOKNO
            q.value(colUreticiKodu).toString(),                        // URETICIKODU
            q.value(colDigerAdi).toString(),                           // DIGERADI
            q.value(colDpKod).toString(),                              // DPKOD
            q.value(colMarka).toString(),                              // MARKA
            q.value(colModel).toString(),                              // MODEL
            q.value(colAnaGrup).toString(),                            // ANAGRUP
            q.value(colOzelKod).toString(),                            // OZELKOD
            q.value(colPKod).toString(),                               // PKOD
            q.value(colKalan).toDouble(),                              // KALAN
            rates[3],                                                  // INDIRIMORANI4
            q.value(colIlkFiyat).toDouble(),                           // ILKFIYAT
            q.value(colK).toInt(),                                     // K
        });
    }
    return t;
}

// Sets the selected flag that SiparisKaydet orders by. Only 0 or 1 is accepted. The UPDATE matches
// on the line number alone, and an unknown line changes nothing and raises no error.
void BasketMethods::SepetSecimGuncelle(qint32 sirano, qint32 secim)
{
    if (secim != 0 && secim != 1) throw MethodError("Geçersiz seçim değeri: " + std::to_string(secim));
    db_.exec(QStringLiteral("UPDATE basket_lines SET sec = ? WHERE sirano = ?"), {secim, sirano});
}

// The line's price: sales staff may give their own price and rates; customer
// users always get the account's price of the item (what their dialog showed).
// An item already in the basket gets the quantity added to its line.
qint32 BasketMethods::SepetEkle2(const TSonucBilgisi *, qint32 carino, qint32 stokno, const QString &,
                                    const QString &, double miktar, double, double fiyat, double ind1,
                                    qint32 verenid, qint32, double ind2, double ind3, double ind4)
{
    // All input checks run before the transaction opens. The quantity must be a whole number from
    // 1 up.
    CheckQuantity(miktar);
    RequireAccount(carino);
    const Caller &user = call_.caller();
    CheckAccountAccess(db_, user, carino);
    // Priced before the transaction, because PriceForAccount reads a result set and no other
    // statement may run while it is open.
    const std::optional<PricedItem> item = PriceForAccount(db_, stokno, carino);
    if (!item) throw MethodError("Stok bulunamadı (" + std::to_string(stokno) + ")");
    // Customer users get the account price and rates, and the fiyat and ind arguments are ignored
    // for them. The verenid argument is never used; veren_id is always the caller's sirano.
    double price = item->price.price;
    Rates rates = item->price.rates;
    // Only staff prices are checked and used. Their rates go through CheckedRates, so a rate of
    // 120 throws before anything is written.
    if (user.isStaff()) {
        CheckPrice(fiyat);
        price = fiyat;
        rates = CheckedRates(ind1, ind2, ind3, ind4);
    }

    db_.transaction([&] {
        // Locking before the lookup means no concurrent add for this account can insert the same
        // item between the check and the insert.
        LockBasket(carino);
        // If an item somehow has several lines, ORDER BY sirano makes the merge go into the oldest
        // one.
        QSqlQuery existing = db_.exec(
            QStringLiteral("SELECT sirano, miktar FROM basket_lines WHERE carino = ? AND stokno = ? ORDER BY sirano"),
            {carino, stokno});
        const auto [colSirano, colMiktar] = ColumnIndexes(existing, "sirano", "miktar");
        if (existing.next()) {
            const qint64 sirano = existing.value(colSirano).toLongLong();
            // The sum is checked again, for example 3 already in the basket plus 2 gives 5, and
            // the amounts are recomputed for 5.
            const double quantity = existing.value(colMiktar).toDouble() + miktar;
            // The result must be finished before the next exec on the same connection.
            existing.finish();
            CheckQuantity(quantity);
            // The merged line gets this call's price and rates, so a customer re-adding an item
            // resets a staff price on that line to the account price.
            const LineAmounts a = ComputeLineAmounts(price, quantity, rates, item->vatRate);
            db_.exec(QStringLiteral("UPDATE basket_lines SET miktar = ?, birimfiyat = ?, ind1 = ?, ind2 = ?, "
                                    "ind3 = ?, ind4 = ?, kdv = ?, k = ?, tutar = ?, indirim_tutar = ?, "
                                    "net_birimfiyat = ?, net_tutar = ?, vergi_tutari = ?, veren_id = ? "
                                    "WHERE sirano = ?"),
                     QVariantList{quantity, price, rates[0], rates[1], rates[2], rates[3], item->vatRate,
                                  item->price.k}
                         + AmountBinds(a) + QVariantList{user.sirano, sirano});
            // This returns only from the lambda, so the method still answers 1 after a merge.
            return;
        }
        existing.finish();
        // A new line stores the account price as ilk_fiyat even when staff gave their own price.
        // It starts selected (sec = 1), so it is ordered unless the user clears it.
        const LineAmounts a = ComputeLineAmounts(price, miktar, rates, item->vatRate);
        db_.exec(QStringLiteral("INSERT INTO basket_lines (carino, stokno, barkod, stokadi, miktar, birimfiyat, "
                                "ilk_fiyat, ind1, ind2, ind3, ind4, kdv, k, tutar, indirim_tutar, net_birimfiyat, "
                                "net_tutar, vergi_tutari, sec, veren_id, verilis_tarihi) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                 QVariantList{carino, stokno, Text(item->code), Text(item->name), miktar, price, item->price.price, rates[0],
                              rates[1], rates[2], rates[3], item->vatRate, item->price.k}
                     + AmountBinds(a) + QVariantList{user.sirano, NowUtcText()});
    });
    // Always 1. Every failure comes out as an exception.
    return 1;
}

// Changes the quantity of a line (and, for sales staff, its price and rates).
// Answers 0 when the account has no such line (removed in the meantime).
qint32 BasketMethods::SepetGuncelle2(const TSonucBilgisi *, qint32 carino, qint32, const QString &,
                                        const QString &, double miktar, double, double fiyat, double ind1,
                                        qint32 verenid, qint32 _sepetsirano, double ind2, double ind3, double ind4)
{
    // Price and rates are checked only for staff, and only staff values replace what is stored.
    // The verenid argument is ignored here too.
    CheckQuantity(miktar);
    RequireAccount(carino);
    const Caller &user = call_.caller();
    CheckAccountAccess(db_, user, carino);
    std::optional<Rates> staffRates;
    if (user.isStaff()) {
        CheckPrice(fiyat);
        staffRates = CheckedRates(ind1, ind2, ind3, ind4);
    }
    qint32 result = 0;
    db_.transaction([&] {
        LockBasket(carino);
        // The line is looked up together with the account, so a line number belonging to another
        // account reads as missing and nothing changes.
        QSqlQuery line = db_.exec(QStringLiteral("SELECT birimfiyat, ind1, ind2, ind3, ind4, kdv FROM basket_lines "
                                                 "WHERE sirano = ? AND carino = ?"),
                                  {_sepetsirano, carino});
        const auto [colBirimfiyat, colInd1, colInd2, colInd3, colInd4, colKdv] =
            ColumnIndexes(line, "birimfiyat", "ind1", "ind2", "ind3", "ind4", "kdv");
        // This returns only from the lambda, so result stays 0 and the method answers 0.
        if (!line.next()) return;
        double price = line.value(colBirimfiyat).toDouble();
        Rates rates{line.value(colInd1).toDouble(), line.value(colInd2).toDouble(), line.value(colInd3).toDouble(),
                    line.value(colInd4).toDouble()};
        // The VAT rate is the one stored on the line and is not read again from stock.
        const double vat = line.value(colKdv).toDouble();
        line.finish();
        // A customer user keeps the line's stored price and rates, and only the quantity changes.
        if (staffRates) {
            price = fiyat;
            rates = *staffRates;
        }
        const LineAmounts a = ComputeLineAmounts(price, miktar, rates, vat);
        // Matching on sirano alone is enough here, because the SELECT above already confirmed the
        // line belongs to this account while the basket is locked.
        db_.exec(QStringLiteral("UPDATE basket_lines SET miktar = ?, birimfiyat = ?, ind1 = ?, ind2 = ?, ind3 = ?, "
                                "ind4 = ?, tutar = ?, indirim_tutar = ?, net_birimfiyat = ?, net_tutar = ?, "
                                "vergi_tutari = ?, veren_id = ? WHERE sirano = ?"),
                 QVariantList{miktar, price, rates[0], rates[1], rates[2], rates[3]} + AmountBinds(a)
                     + QVariantList{user.sirano, _sepetsirano});
        result = 1;
    });
    return result;
}

// Removes one line of the session's account; 1 when it was there. The
// client's description of the line goes to the log.
qint32 BasketMethods::SepetSatirSil(const TSonucBilgisi *bilgi, qint32 satirno, const QString &aciklamam)
{
    // The account comes from the session record and not from an argument.
    const int carino = RequireRecord(bilgi).CARINO();
    const Caller &user = call_.caller();
    CheckAccountAccess(db_, user, carino);
    int removed = 0;
    db_.transaction([&] {
        LockBasket(carino);
        // The row count is 0 when the line is missing or belongs to another account.
        removed = db_.exec(QStringLiteral("DELETE FROM basket_lines WHERE sirano = ? AND carino = ?"),
                           {satirno, carino})
                      .numRowsAffected();
    });
    // Only a real removal is logged, with the client's description cut to 200 characters.
    if (removed > 0)
        LogInfo("Sepet satırı silindi: cari " + std::to_string(carino) + ", satır " + std::to_string(satirno) + " (" +
                aciklamam.left(200).toStdString() + "), " + user.name.toStdString());
    return removed > 0 ? 1 : 0;
}

// Empties the session account's basket. It answers 1 even when the basket was already empty, and
// the log then shows 0 lines.
qint32 BasketMethods::SepetHepsiniSil(const TSonucBilgisi *bilgi)
{
    const int carino = RequireRecord(bilgi).CARINO();
    const Caller &user = call_.caller();
    CheckAccountAccess(db_, user, carino);
    int removed = 0;
    db_.transaction([&] {
        LockBasket(carino);
        removed = db_.exec(QStringLiteral("DELETE FROM basket_lines WHERE carino = ?"), {carino}).numRowsAffected();
    });
    LogInfo("Sepet boşaltıldı: cari " + std::to_string(carino) + ", " + std::to_string(removed) + " satır, " +
            user.name.toStdString());
    return 1;
}

// ---------------------------------------------------------------------------
// Delivery, carriers, order

namespace {

// Reads a simple id and name list ordered by sira, then sirano. The table name is pasted into the
// SQL text, so callers pass only the fixed names seen below.
DataTable KeyNameTable(Db &db, const QString &table)
{
    DataTable t;
    t.addColumn(QStringLiteral("SIRANO"), FieldType::Int32);
    t.addColumn(QStringLiteral("ADI"), FieldType::String, 60);
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi FROM %1 ORDER BY sira, sirano").arg(table));
    const auto [colSirano, colAdi] = ColumnIndexes(q, "sirano", "adi");
    while (q.next()) t.appendRow({q.value(colSirano).toInt(), q.value(colAdi).toString()});
    return t;
}

}  // namespace

DataTable BasketMethods::TeslimVer()
{
    return KeyNameTable(db_, QStringLiteral("delivery_types"));
}

DataTable BasketMethods::KargoVer()
{
    return KeyNameTable(db_, QStringLiteral("carrier_types"));
}

// Lists the active carriers of one carrier type, where gn is matched against kargo_turu.
DataTable BasketMethods::KargolarVer(qint32 gn)
{
    DataTable t;
    t.addColumn(QStringLiteral("SIRANO"), FieldType::Int32);
    t.addColumn(QStringLiteral("ADI"), FieldType::String, 60);
    t.addColumn(QStringLiteral("UYARI"), FieldType::String, 250);
    t.addColumn(QStringLiteral("KARGOTURU"), FieldType::Int32);
    QSqlQuery q = db_.exec(QStringLiteral("SELECT sirano, adi, uyari, kargo_turu FROM carriers "
                                          "WHERE kargo_turu = ? AND aktif = 1 ORDER BY sira, sirano"),
                           {gn});
    const auto [colSirano, colAdi, colUyari, colKargoTuru] =
        ColumnIndexes(q, "sirano", "adi", "uyari", "kargo_turu");
    while (q.next())
        t.appendRow({q.value(colSirano).toInt(), q.value(colAdi).toString(), q.value(colUyari).toString(),
                     q.value(colKargoTuru).toInt()});
    return t;
}

// Turns the selected lines of the account's basket into one order, in one
// transaction with the basket locked: lines not selected stay in the basket,
// and of two orders placed at once for one account the second finds the
// selected lines gone. False when nothing is selected.
bool BasketMethods::SiparisKaydet(const TSonucBilgisi *BB, qint32 _carino, qint32 _teslim, qint32 _kargo,
                                     const QString &_aciklama, qint32 _verenid, qint32 _kargoyeni)
{
    RequireAccount(_carino);
    const Caller &user = call_.caller();
    CheckAccountAccess(db_, user, _carino);
    // The limit counts QString code units, so a character outside the BMP counts as two.
    if (_aciklama.size() > kMaxOrderNote)
        throw MethodError("Sipariş açıklaması en fazla " + std::to_string(kMaxOrderNote) + " karakter olabilir");
    // The delivery and carrier type names are copied into the order as text next to their ids.
    const QVariant delivery = db_.scalar(QStringLiteral("SELECT adi FROM delivery_types WHERE sirano = ?"), {_teslim});
    if (!delivery.isValid()) throw MethodError("Teslim durumu bulunamadı (" + std::to_string(_teslim) + ")");
    const QVariant carrierType = db_.scalar(QStringLiteral("SELECT adi FROM carrier_types WHERE sirano = ?"), {_kargo});
    if (!carrierType.isValid()) throw MethodError("Kargo türü bulunamadı (" + std::to_string(_kargo) + ")");
    QSqlQuery carrier = db_.exec(QStringLiteral("SELECT adi, kargo_turu, aktif FROM carriers WHERE sirano = ?"),
                                 {_kargoyeni});
    const auto [colAdi, colKargoTuru, colAktif] = ColumnIndexes(carrier, "adi", "kargo_turu", "aktif");
    // A missing carrier and an inactive carrier give the same error.
    if (!carrier.next() || carrier.value(colAktif).toInt() != 1)
        throw MethodError("Kargo bulunamadı (" + std::to_string(_kargoyeni) + ")");
    // The chosen carrier must belong to the chosen carrier type, so a carrier of type 3 cannot be
    // ordered with _kargo 2.
    if (carrier.value(colKargoTuru).toInt() != _kargo)
        throw MethodError("Seçilen kargo bu kargo türünde yok: " + carrier.value(colAdi).toString().toStdString());
    const QString carrierName = carrier.value(colAdi).toString();
    // Finished before the next statement on this connection.
    carrier.finish();
    // Staff who have their own salesperson number put it on the order. Everyone else gets the
    // account's satici_no. The _verenid argument is ignored, and veren_id is always the caller.
    const QVariant salesperson =
        user.isStaff() && user.hasSalesperson
            ? QVariant(user.saticiNo)
            : db_.scalar(QStringLiteral("SELECT satici_no FROM customers WHERE carino = ?"), {_carino});

    // One selected basket line as read under the lock: its number, the values to copy, and the
    // amounts used for the totals.
    struct Line {
        qint64 sirano;
        // The values follow the kOrderedLineColumns order exactly, because they fill that part of
        // the order line INSERT by position.
        QVariantList values;  // kOrderedLineColumns
        QVariant quantity;
        double amount, discount, tax;
    };
    bool placed = false;
    qint64 orderNo = 0;
    std::size_t lineCount = 0;
    db_.transaction([&] {
        LockBasket(_carino);
        std::vector<Line> lines;
        // Only selected lines are read, and this happens after LockBasket, so a second order
        // placed at the same time for this account sees them already deleted.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT sirano, ") + ColumnList(kOrderedLineColumns) +
                                   QStringLiteral(" FROM basket_lines WHERE carino = ? AND sec = 1 ORDER BY sirano"),
                               {_carino});
        // miktar, tutar, indirim_tutar and vergi_tutari are also among the copied columns. They
        // are read a second time only for the totals and kalan.
        const auto [colSirano, colMiktar, colTutar, colIndirimTutar, colVergiTutari] =
            ColumnIndexes(q, "sirano", "miktar", "tutar", "indirim_tutar", "vergi_tutari");
        const auto copied = ColumnIndexes(q, kOrderedLineColumns);
        while (q.next()) {
            Line l;
            l.sirano = q.value(colSirano).toLongLong();
            for (const int at : copied) l.values << q.value(at);
            l.quantity = q.value(colMiktar);
            l.amount = q.value(colTutar).toDouble();
            l.discount = q.value(colIndirimTutar).toDouble();
            l.tax = q.value(colVergiTutari).toDouble();
            lines.push_back(std::move(l));
        }
        // Finished before the order INSERT runs on the same connection.
        q.finish();
        // With nothing selected, the lambda returns early, placed stays false and no order row is
        // written.
        if (lines.empty()) return;

        // Totals as the basket tab adds them up.
        double total = 0, discount = 0, tax = 0;
        // Rounding happens at each step, not only at the end, to match the basket tab. For example
        // three lines of 1.114 give 1.11, 2.22 and then 3.33, while rounding only the final sum
        // would give 3.34.
        for (const Line &l : lines) {
            total = RoundTo2Decimals(total + l.amount);
            discount = RoundTo2Decimals(discount + l.discount);
            tax = RoundTo2Decimals(tax + l.tax);
        }
        // Net is the total minus the discount, and the grand total adds tax: total 100, discount
        // 10 and tax 18 give net 90 and grand 108.
        const double net = RoundTo2Decimals(total - discount);
        const double grand = RoundTo2Decimals(net + tax);
        CheckStorableAmounts({total, discount, tax, net, grand}, "sipariş");

        // Orders start with durum 2. RETURNING idno gives the new order number. The client's
        // computer id is cut to 100 characters and is empty when BB is null.
        QSqlQuery ins = db_.exec(
            QStringLiteral("INSERT INTO orders (carino, tarih, durum, veren_id, veren, satici_no, teslim_id, teslim, "
                           "kargo_turu_id, kargo_turu, kargo_id, kargo_adi, aciklama, tutar, indirim_tutar, "
                           "net_tutar, vergi, genel_tutar, bilgisayar_id) "
                           "VALUES (?, ?, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING idno"),
            {_carino, NowUtcText(), user.sirano, Text(user.name), salesperson, _teslim, Text(delivery.toString()), _kargo,
             Text(carrierType.toString()), _kargoyeni, Text(carrierName), Text(_aciklama), total, discount, net, tax,
             grand, Text(BB ? BB->BILGISAYARID().left(100) : QString())});
        const int colIdno = ColumnIndex(ins.record(), "idno");
        // Throwing from inside the transaction lambda stops the order before any basket line is
        // touched.
        if (!ins.next()) throw DbError("Sipariş numarası alınamadı");
        orderNo = ins.value(colIdno).toLongLong();
        ins.finish();

        // The order line: the basket line's columns as they are, its number,
        // and the whole quantity still to deliver.
        const QString insertLine =
            QStringLiteral("INSERT INTO order_lines (idno, sepet_sirano, carino, kalan, ") +
            ColumnList(kOrderedLineColumns) + QStringLiteral(") VALUES (?, ?, ?, ?") +
            QStringLiteral(", ?").repeated(int(kOrderedLineColumns.size())) + QLatin1Char(')');
        // Each line is deleted first, and its order line is written only if exactly that one
        // basket row went away.
        for (const Line &l : lines) {
            const int removed =
                db_.exec(QStringLiteral("DELETE FROM basket_lines WHERE sirano = ? AND carino = ?"),
                         {l.sirano, _carino})
                    .numRowsAffected();
            // A count other than 1 means the line changed during the order, and the exception
            // stops the order.
            if (removed != 1) throw DbError("Sepet satırı sipariş sırasında değişti");
            // The bind order is idno, sepet_sirano, carino and kalan, then the 22 copied values,
            // matching the 4 plus 22 placeholders built above. kalan starts as the full quantity.
            db_.exec(insertLine, QVariantList{orderNo, l.sirano, _carino, l.quantity} + l.values);
        }
        lineCount = lines.size();
        placed = true;
    });
    if (placed)
        LogInfo("Sipariş " + std::to_string(orderNo) + " kaydedildi: cari " + std::to_string(_carino) + ", " +
                std::to_string(lineCount) + " satır, " + user.name.toStdString());
    else
        LogInfo("Sipariş kaydedilmedi: cari " + std::to_string(_carino) + " sepetinde seçili satır yok");
    // True only when the order and all of its lines were written.
    return placed;
}

// The overdue-debt warning of the basket tab: the account's debt past its
// due date, aged as the console's account reports age it (first in, first
// out over the account movements; a debit falls due on its own due date,
// else its invoice's term, else the account's term). Empty when nothing is
// overdue.
QString BasketMethods::CariVadeGunGecmismiBul(qint32 carino)
{
    // An unknown account gives an invalid term and an empty answer.
    const QVariant term = db_.scalar(QStringLiteral("SELECT vade_gun FROM customers WHERE carino = ?"), {carino});
    if (!term.isValid()) return {};
    const QDate today = QDate::currentDate();
    // AgeAccount is given today and the account's term in days.
    const history::Ageing age = history::AgeAccount(db_, carino, today, term.toInt());
    const double amount = RoundTo2Decimals(age.overdueTotal());
    // The negated test also treats NaN as nothing overdue, and anything under one cent after
    // rounding gives no warning. A valid oldest due date is needed for the day count.
    if (!(amount >= 0.01) || !age.oldestDue.isValid()) return {};
    // The Turkish locale writes the amount with a dot for thousands and a comma for decimals, so
    // 1234.5 becomes 1.234,50. The delay is in days from the oldest due date to today, so a date
    // ten days back gives 10.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return QStringLiteral("Dikkat! Vadesi geçmiş %1 TL borcunuz var (en eski vade %2, %3 gün gecikme)")
        .arg(turkish.toString(amount, 'f', 2), age.oldestDue.toString(QStringLiteral("dd.MM.yyyy")),
             QString::number(age.oldestDue.daysTo(today)));
}

}  // namespace tarsel::server
