/*
 * Answers the order-history calls: an account's previous orders, one order's lines and footer, its
 * outstanding balances, one item's order history, edits to an order line's outstanding quantity
 * and price, and two sales reports for staff. The three line grids share one pipeline: LineSelect
 * builds the query, the caller appends its WHERE and ORDER BY, and AppendLines writes each row
 * into the columns NewLineTable declares, in the same order. Each balance edit checks its
 * arguments first. It then loads and locks the line through LoadLineForEdit inside
 * db_.transaction. When amounts change it calls RewriteLineAndOrder, and it logs only after the
 * transaction call returns.
 */
#include "server/methods/history.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/pricing.h"
#include "server/methods/support.h"
#include "server/base/log.h"
#include "util/money.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarsel::server {

namespace {

// Formats numbers as std::string for the MethodError texts and the log lines built below.
std::string Num(qint64 v) { return std::to_string(v); }

// Quantities for the log in Turkish notation, with at most 12 significant digits and no trailing
// zeros: 2.5 prints as "2,5" and 3 as "3".
QString Quantity(double v)
{
    // Built once on first use; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toString(v, 'g', 12);
}

// ---- order lines ------------------------------------------------------------
//
// The previous-order detail, the outstanding balances and the item order
// history list order lines with the same columns, so that the three grids
// (and their Excel exports) read alike. VERILISTARIHI and TARIH are the
// order's time (the grids head it "Sipariş Tarihi"). Quantities: MIKTAR ordered,
// TESLIMEDILEN delivered, KALAN outstanding. Amounts are those of the
// ordered quantity: TUTAR quantity x unit price, INDIRIMTUTAR the discount,
// NETTUTAR after the discounts, VERGITUTARI the tax. Keys: IDNO and
// SIPARISNO the order, STOKHAR_NO the order line, SIRANO the basket line it
// was made from, STOK_STOKNO (and STOKNO) the stock item. Stock figures:
// ELDEKI on hand, DURUM the stock status, ALINANSIPARIS and VERILENSIPARIS
// the quantities on order from customers and from suppliers.

DataTable NewLineTable()
{
    // The order of these columns is the order of the values in AppendLines' appendRow, so a column
    // added or moved here must be added or moved there at the same position.
    DataTable t;
    t.addColumns({
                      {"VERILISTARIHI", FieldType::DateTime, 0}, {"BARKOD", FieldType::String, 30},
                      {"FINISHKOD", FieldType::String, 30},      {"OEMNO", FieldType::String, 30},
                      {"STOKADI", FieldType::String, 100},       {"MIKTAR", FieldType::Float64, 0},
                      {"BIRIMFIYAT", FieldType::Float64, 0},     {"ILKFIYAT", FieldType::Float64, 0},
                      {"TUTAR", FieldType::Float64, 0},          {"INDIRIMYAZI", FieldType::String, 30},
                      {"NETBIRIMFIYAT", FieldType::Float64, 0},  {"KDV", FieldType::Float64, 0},
                      {"VERGITUTARI", FieldType::Float64, 0},    {"NETTUTAR", FieldType::Float64, 0},
                      {"VEREN", FieldType::String, 40},          {"TESLIMEDILEN", FieldType::Float64, 0},
                      {"KALAN", FieldType::Float64, 0},          {"ELDEKI", FieldType::Float64, 0},
                      {"DURUM", FieldType::Int32, 0},            {"ALINANSIPARIS", FieldType::Float64, 0},
                      {"VERILENSIPARIS", FieldType::Float64, 0}, {"SIRANO", FieldType::Int32, 0},
                      {"SIPARISNO", FieldType::Int32, 0},        {"CARINO", FieldType::Int32, 0},
                      {"TARIH", FieldType::DateTime, 0},         {"AKTAR", FieldType::Int32, 0},
                      {"STOKNO", FieldType::Int32, 0},           {"STOKHAR_NO", FieldType::Int32, 0},
                      {"INDIRIMORANI1", FieldType::Float64, 0},  {"INDIRIMORANI2", FieldType::Float64, 0},
                      {"INDIRIMORANI3", FieldType::Float64, 0},  {"INDIRIMORANI4", FieldType::Float64, 0},
                      {"INDIRIMTUTAR", FieldType::Float64, 0},   {"KUR", FieldType::String, 5},
                      {"KURTL", FieldType::Float64, 0},          {"VERENIDNO", FieldType::Int32, 0},
                      {"SAAT", FieldType::String, 5},            {"TESLIM", FieldType::String, 50},
                      {"TESLIMID", FieldType::Int32, 0},         {"KARGO", FieldType::String, 50},
                      {"KARGOID", FieldType::Int32, 0},          {"ACIKLAMA", FieldType::String, 200},
                      {"IDNO", FieldType::Int32, 0},             {"VERENSIRANO", FieldType::Int32, 0},
                      {"CARIKOD", FieldType::String, 30},        {"CARIADI", FieldType::String, 100},
                      {"OEM1", FieldType::String, 30},           {"OEM2", FieldType::String, 30},
                      {"OEM3", FieldType::String, 30},           {"OEM4", FieldType::String, 30},
                      {"STOK_STOKNO", FieldType::Int32, 0},      {"URETICIKODU", FieldType::String, 30},
                      {"DIGERADI", FieldType::String, 100},      {"DPKOD", FieldType::String, 20},
                      {"MARKA", FieldType::String, 40},          {"MODEL", FieldType::String, 60},
                      {"ANAGRUP", FieldType::String, 40},        {"OZELKOD", FieldType::String, 20},
                      {"PKOD", FieldType::String, 20},           {"SIPARISDURUMU", FieldType::String, 30},
                      {"K", FieldType::Int32, 0},
                  });
    return t;
}

// The columns of LineSelect that AppendLines reads; kLineColumns names them.
enum LineField {
    // Each enumerator indexes kLineColumns and the array of column positions in AppendLines, so a
    // new field needs its result-column name at the same position in kLineColumns; LFieldCount
    // stays last and sizes both arrays.
    LSirano, LIdno, LSepetSirano, LCarino, LStokno, LBarkod, LStokadi, LMiktar, LTeslim, LKalan, LBirimFiyat,
    LIlkFiyat, LInd1, LInd2, LInd3, LInd4, LKdv, LK, LTutar, LIndirimTutar, LNetBirimFiyat, LNetTutar,
    LVergiTutari, LVerenId, LVerilisTarihi, LKur, LKurTl, LAciklama, LOrderTarih, LOrderDurum, LStateName,
    LOrderVeren, LTeslimId, LTeslimAdi, LKargoTuruId, LKargoTuru, LCarikod, LCariadi, LFinish, LOemno, LOem1,
    LOem2, LOem3, LOem4, LDigerAdi, LDpKod, LMarka, LModel, LAnaGrup, LOzelKod, LPKod, LUreticiKodu,
    LStokKalan, LStokDurum, LAlinan, LVerilen, LLineVeren, LFieldCount
};
// Names of the result columns (mostly aliases) of LineSelect, resolved to positions once per query
// by ColumnIndexes.
constexpr std::array<const char *, LFieldCount> kLineColumns = {
    "sirano", "idno", "sepet_sirano", "carino", "stokno", "barkod", "stokadi", "miktar", "teslim_edilen", "kalan",
    "birimfiyat", "ilk_fiyat", "ind1", "ind2", "ind3", "ind4", "kdv", "k", "tutar", "indirim_tutar",
    "net_birimfiyat", "net_tutar", "vergi_tutari", "veren_id", "verilis_tarihi", "kur", "kurtl", "aciklama",
    "siparis_tarihi", "siparis_durumu", "durum_adi", "veren", "teslim_id", "teslim", "kargo_turu_id", "kargo_turu",
    "carikod", "cariadi", "finish_kod", "oemno", "oem1", "oem2", "oem3", "oem4", "diger_adi", "dp_kod", "marka",
    "model", "ana_grup", "ozel_kod", "p_kod", "uretici_kodu", "stok_kalan", "stok_durumu", "alinan_siparis",
    "verilen_siparis", "satir_veren"};

// Ends with a space and no WHERE, so callers append "WHERE ..." directly. Order lines join their
// order with an inner join, so a line without an order row is left out. State, customer, stock and
// user are left-joined and come back NULL when missing. The line's veren_id falls back to the
// order's.
QString LineSelect()
{
    return QStringLiteral(
        "SELECT ol.sirano, ol.idno, ol.sepet_sirano, o.carino, ol.stokno, ol.barkod, ol.stokadi, ol.miktar, "
        "ol.teslim_edilen, ol.kalan, ol.birimfiyat, ol.ilk_fiyat, ol.ind1, ol.ind2, ol.ind3, ol.ind4, ol.kdv, ol.k, "
        "ol.tutar, ol.indirim_tutar, ol.net_birimfiyat, ol.net_tutar, ol.vergi_tutari, "
        "COALESCE(ol.veren_id, o.veren_id) AS veren_id, ol.verilis_tarihi, ol.kur, ol.kurtl, ol.aciklama, "
        "o.tarih AS siparis_tarihi, o.durum AS siparis_durumu, st.adi AS durum_adi, o.veren, o.teslim_id, o.teslim, "
        "o.kargo_turu_id, o.kargo_turu, c.carikod, c.cariadi, "
        "s.finish_kod, s.oemno, s.oem1, s.oem2, s.oem3, s.oem4, s.diger_adi, s.dp_kod, s.marka, s.model, "
        "s.ana_grup, s.ozel_kod, s.p_kod, s.uretici_kodu, s.kalan AS stok_kalan, s.durum AS stok_durumu, "
        "s.alinan_siparis, s.verilen_siparis, uv.adi AS satir_veren "
        "FROM order_lines ol "
        "JOIN orders o ON o.idno = ol.idno "
        "LEFT JOIN order_states st ON st.durum = o.durum "
        "LEFT JOIN customers c ON c.carino = o.carino "
        "LEFT JOIN stock s ON s.stokno = ol.stokno "
        "LEFT JOIN users uv ON uv.sirano = ol.veren_id ");
}

// Reads every remaining row of q and appends one row per order line. Callers sort so that the
// lines of one order come together, which lets the time conversion below run once per order.
void AppendLines(DataTable &t, QSqlQuery &q)
{
    // Compared with each row's order time text; the stored UTC text is converted to local time
    // only when it differs from the previous row's.
    QString lastTime;  // the lines of one order share its time
    QDateTime placed;
    // Positions are looked up once before the loop, not per row.
    const std::array<int, LFieldCount> at = ColumnIndexes(q, kLineColumns);
    while (q.next()) {
        auto v = [&](LineField f) { return q.value(at[f]); };
        const QString orderTime = v(LOrderTarih).toString();
        if (orderTime != lastTime) {
            placed = LocalFromUtcText(orderTime);
            lastTime = orderTime;
        }
        // The four discount rates of the line, shown both as text (INDIRIMYAZI) and one by one
        // (INDIRIMORANI1..4).
        const Rates rates{v(LInd1).toDouble(), v(LInd2).toDouble(), v(LInd3).toDouble(), v(LInd4).toDouble()};
        // A first price of 0 or less is shown as the current unit price in ILKFIYAT.
        const double first = v(LIlkFiyat).toDouble();
        const QString note = v(LAciklama).toString();
        // The name of the user on the line (joined through ol.veren_id) wins; without one the
        // order's veren is shown.
        const QString veren = v(LLineVeren).isNull() ? v(LOrderVeren).toString() : v(LLineVeren).toString();
        // A NULL user id is sent as 0; the same value fills VERENIDNO and VERENSIRANO.
        const QVariant verenId = v(LVerenId).isNull() ? QVariant(0) : v(LVerenId);
        // Besides plain copies, the row derives several values. AKTAR is 1 once the order's state
        // code is past kStateReceived. SAAT is the local time as HH:mm, or empty when the time
        // could not be read. ACIKLAMA falls back to the stock name when the note is blank. NULL
        // delivery and carrier ids become 0.
        t.appendRow({
            OleFromDateTime(placed),                                  // VERILISTARIHI
            v(LBarkod).toString(),                                    // BARKOD
            v(LFinish).toString(),                                    // FINISHKOD
            v(LOemno).toString(),                                     // OEMNO
            v(LStokadi).toString(),                                   // STOKADI
            v(LMiktar).toDouble(),                                    // MIKTAR
            v(LBirimFiyat).toDouble(),                                // BIRIMFIYAT
            first > 0 ? first : v(LBirimFiyat).toDouble(),            // ILKFIYAT
            v(LTutar).toDouble(),                                     // TUTAR
            RatesText(rates),                                         // INDIRIMYAZI
            v(LNetBirimFiyat).toDouble(),                             // NETBIRIMFIYAT
            v(LKdv).toDouble(),                                       // KDV
            v(LVergiTutari).toDouble(),                               // VERGITUTARI
            v(LNetTutar).toDouble(),                                  // NETTUTAR
            veren,                                                    // VEREN
            v(LTeslim).toDouble(),                                    // TESLIMEDILEN
            v(LKalan).toDouble(),                                     // KALAN
            v(LStokKalan).toDouble(),                                 // ELDEKI
            v(LStokDurum).toInt(),                                    // DURUM
            v(LAlinan).toDouble(),                                    // ALINANSIPARIS
            v(LVerilen).toDouble(),                                   // VERILENSIPARIS
            v(LSepetSirano).toInt(),                                  // SIRANO
            v(LIdno).toInt(),                                         // SIPARISNO
            v(LCarino).toInt(),                                       // CARINO
            OleFromDateTime(placed),                                  // TARIH
            v(LOrderDurum).toInt() > kStateReceived ? 1 : 0,          // AKTAR
            v(LStokno).toInt(),                                       // STOKNO
            v(LSirano).toInt(),                                       // STOKHAR_NO
            rates[0], rates[1], rates[2], rates[3],                   // INDIRIMORANI1..4
            v(LIndirimTutar).toDouble(),                              // INDIRIMTUTAR
            v(LKur).toString(),                                       // KUR
            v(LKurTl).toDouble(),                                     // KURTL
            verenId,                                                  // VERENIDNO
            placed.isValid() ? placed.toString(QStringLiteral("HH:mm")) : QString(),  // SAAT
            v(LTeslimAdi).toString(),                                 // TESLIM
            v(LTeslimId).isNull() ? QVariant(0) : v(LTeslimId),       // TESLIMID
            v(LKargoTuru).toString(),                                 // KARGO
            v(LKargoTuruId).isNull() ? QVariant(0) : v(LKargoTuruId), // KARGOID
            note.trimmed().isEmpty() ? v(LStokadi).toString() : note, // ACIKLAMA
            v(LIdno).toInt(),                                         // IDNO
            verenId,                                                  // VERENSIRANO
            v(LCarikod).toString(),                                   // CARIKOD
            v(LCariadi).toString(),                                   // CARIADI
            v(LOem1).toString(), v(LOem2).toString(),                 // OEM1, OEM2
            v(LOem3).toString(), v(LOem4).toString(),                 // OEM3, OEM4
            v(LStokno).toInt(),                                       // STOK_STOKNO
            v(LUreticiKodu).toString(),                               // URETICIKODU
            v(LDigerAdi).toString(),                                  // DIGERADI
            v(LDpKod).toString(),                                     // DPKOD
            v(LMarka).toString(),                                     // MARKA
            v(LModel).toString(),                                     // MODEL
            v(LAnaGrup).toString(),                                   // ANAGRUP
            v(LOzelKod).toString(),                                   // OZELKOD
            v(LPKod).toString(),                                      // PKOD
            v(LStateName).toString(),                                 // SIPARISDURUMU
            v(LK).toInt(),                                            // K
        });
    }
}

// Throws MethodError unless the order exists and (for carino != 0) belongs
// to the account.
void CheckOrder(Db &db, qint32 carino, qint32 idno)
{
    // An invalid result is taken as no such order.
    const QVariant owner = db.scalar(QStringLiteral("SELECT carino FROM orders WHERE idno = ?"), {idno});
    if (!owner.isValid()) throw MethodError("Sipariş bulunamadı (sipariş no " + Num(idno) + ")");
    // carino 0 skips the ownership check, so SiparisAyrintisi2 and SiparisAytintisiDip can read an
    // order of any account when the client sends 0.
    if (carino != 0 && owner.toInt() != carino)
        throw MethodError("Sipariş " + Num(idno) + " bu cari hesaba ait değil (cari no " + Num(carino) + ")");
}

// ---- outstanding balance edits ----------------------------------------------

// Quantities of an order line are whole pieces; an outstanding quantity may be 0.
void CheckQuantityArg(double v, const char *what) { CheckWholeQuantity(v, what, 0); }

// An order line as the balance edits see it, locked for the transaction.
struct EditLine {
    // basketLine is the line's sepet_sirano, the basket line it came from; sirano and idno are the
    // order line and the order.
    qint64 sirano = 0, idno = 0, basketLine = 0;
    int carino = 0, stokno = 0;
    // ordered, delivered and outstanding are miktar, teslim_edilen and kalan; price is birimfiyat,
    // firstPrice ilk_fiyat, vat kdv.
    double ordered = 0, delivered = 0, outstanding = 0, price = 0, firstPrice = 0, vat = 0;
    Rates rates{};
};

// Must run inside the caller's transaction, because the row lock taken here lasts only until that
// transaction ends. The line is checked against the session record's account, and against stokno
// and sepetsirano when these are non-zero.
EditLine LoadLineForEdit(Db &db, const Caller &caller, const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano,
                         qint32 siparissirano)
{
    // The working account comes from the session record, not from a parameter, so a line can only
    // be edited under the account the record names.
    const int account = RequireRecord(k).CARINO();
    CheckAccountAccess(db, caller, account);
    // Line numbers of 0 or below are refused before any query.
    if (siparissirano <= 0) throw MethodError("Sipariş satırı seçilmedi");

    // The row lock keeps two edits of one line from interleaving on
    // PostgreSQL; SQLite's write transaction already excludes other writers.
    const QString lock = db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, idno, sepet_sirano, carino, stokno, miktar, teslim_edilen, "
                                         "kalan, birimfiyat, ilk_fiyat, kdv, ind1, ind2, ind3, ind4 "
                                         "FROM order_lines WHERE sirano = ?") +
                              lock,
                          {siparissirano});
    const auto [colSirano, colIdno, colSepetSirano, colCarino, colStokno, colMiktar, colTeslimEdilen, colKalan,
                colBirimfiyat, colIlkFiyat, colKdv] =
        ColumnIndexes(q, "sirano", "idno", "sepet_sirano", "carino", "stokno", "miktar", "teslim_edilen", "kalan",
                      "birimfiyat", "ilk_fiyat", "kdv");
    // The rate positions are kept as an array so that the loop below can fill l.rates by index.
    const auto colRates = ColumnIndexes(q, "ind1", "ind2", "ind3", "ind4");
    if (!q.next()) throw MethodError("Sipariş satırı bulunamadı (satır no " + Num(siparissirano) + ")");
    EditLine l;
    l.sirano = q.value(colSirano).toLongLong();
    l.idno = q.value(colIdno).toLongLong();
    l.basketLine = q.value(colSepetSirano).toLongLong();
    l.carino = q.value(colCarino).toInt();
    l.stokno = q.value(colStokno).toInt();
    l.ordered = q.value(colMiktar).toDouble();
    l.delivered = q.value(colTeslimEdilen).toDouble();
    l.outstanding = q.value(colKalan).toDouble();
    l.price = q.value(colBirimfiyat).toDouble();
    l.firstPrice = q.value(colIlkFiyat).toDouble();
    l.vat = q.value(colKdv).toDouble();
    for (std::size_t i = 0; i < 4; ++i) l.rates[i] = q.value(colRates[i]).toDouble();
    // Frees the result set before the next statements; the row lock itself stays until the
    // transaction ends.
    q.finish();

    // A line of another account is refused even when the caller may access both accounts.
    if (l.carino != account)
        throw MethodError("Sipariş satırı " + Num(siparissirano) + " bu cari hesaba ait değil (cari no " +
                          Num(account) + ")");
    // A stokno of 0 means the client did not send one and skips this check; any other value must
    // match the line's item.
    if (stokno != 0 && stokno != l.stokno)
        throw MethodError("Sipariş satırı " + Num(siparissirano) + " bu stoğa ait değil (stok no " + Num(stokno) + ")");
    // Likewise 0 skips the basket-line check; otherwise the line must have been made from that
    // basket line.
    if (sepetsirano != 0 && sepetsirano != l.basketLine)
        throw MethodError("Sipariş satırı " + Num(siparissirano) + " ile sepet satırı " + Num(sepetsirano) +
                          " uyuşmuyor");
    return l;
}

// Writes a line's quantity, price and discounts with its amounts worked out
// again, then the order's totals as the sums of its lines.
void RewriteLineAndOrder(Db &db, const EditLine &l)
{
    // Amounts are those of the ordered quantity (l.ordered), not of the outstanding one, with the
    // four rates and the tax rate.
    const LineAmounts a = ComputeLineAmounts(l.price, l.ordered, l.rates, l.vat);
    // Any non-finite amount stops the edit before anything is written; inside the caller's
    // transaction that exception leaves the line and the order unchanged.
    CheckFiniteAmounts({a.amount, a.discountAmount, a.netUnitPrice, a.netAmount, a.taxAmount});
    // kalan is written together with miktar, so a caller that raised the ordered quantity stores
    // the new outstanding quantity in the same statement.
    db.exec(QStringLiteral("UPDATE order_lines SET miktar = ?, kalan = ?, birimfiyat = ?, ilk_fiyat = ?, ind1 = ?, "
                           "ind2 = ?, ind3 = ?, ind4 = ?, tutar = ?, indirim_tutar = ?, net_birimfiyat = ?, "
                           "net_tutar = ?, vergi_tutari = ? WHERE sirano = ?"),
            {l.ordered, l.outstanding, l.price, l.firstPrice, l.rates[0], l.rates[1], l.rates[2], l.rates[3],
             a.amount, a.discountAmount, a.netUnitPrice, a.netAmount, a.taxAmount, l.sirano});

    // Totals as the order was first added up: cent-rounded running sums.
    double total = 0, discount = 0, tax = 0;
    // Reads every line of the order, the one just rewritten included, in line order, so the
    // running sums round in the same sequence each time.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT tutar, indirim_tutar, vergi_tutari FROM order_lines WHERE idno = ? ORDER BY sirano"),
        {l.idno});
    const auto [colTutar, colIndirimTutar, colVergiTutari] =
        ColumnIndexes(q, "tutar", "indirim_tutar", "vergi_tutari");
    // Rounding each step can differ from rounding once: lines of 10.004 and 10.004 give 10.00,
    // then 20.00, while their exact sum 20.008 would round to 20.01.
    while (q.next()) {
        total = RoundTo2Decimals(total + q.value(colTutar).toDouble());
        discount = RoundTo2Decimals(discount + q.value(colIndirimTutar).toDouble());
        tax = RoundTo2Decimals(tax + q.value(colVergiTutari).toDouble());
    }
    q.finish();
    // With total 100, discount 10 and tax 18, net is 90 and genel_tutar 108.
    const double net = RoundTo2Decimals(total - discount);
    CheckFiniteAmounts({total, discount, tax, net});
    db.exec(QStringLiteral("UPDATE orders SET tutar = ?, indirim_tutar = ?, net_tutar = ?, vergi = ?, genel_tutar = ? "
                           "WHERE idno = ?"),
            {total, discount, net, tax, RoundTo2Decimals(net + tax), l.idno});
}

}  // namespace

// =============================================================================
// Previous orders and order detail

// The account's orders, newest first; none while no account is chosen
// (carino 0). TUTAR is the amount before discounts,
// NETTUTAR after them, VERGI the tax (GENELTUTAR = NETTUTAR + VERGI).
DataTable HistoryMethods::OncekiSiparisler(qint32 carino)
{
    // Columns are declared before the account check so that carino 0 still gets an empty table
    // with the full set of columns.
    DataTable t;
    t.addColumns({
                      {"CARINO", FieldType::Int32, 0},        {"IDNO", FieldType::Int32, 0},
                      {"TARIH", FieldType::DateTime, 0},      {"KUR", FieldType::String, 5},
                      {"KURTL", FieldType::Float64, 0},       {"VERENIDNO", FieldType::Int32, 0},
                      {"KARGO", FieldType::String, 50},       {"TESLIM", FieldType::String, 50},
                      {"VEREN", FieldType::String, 50},       {"CARIKOD", FieldType::String, 30},
                      {"CARIADI", FieldType::String, 100},    {"VERGI", FieldType::Float64, 0},
                      {"NETTUTAR", FieldType::Float64, 0},    {"TUTAR", FieldType::Float64, 0},
                      {"DURUM", FieldType::String, 30},       {"KARGOADI", FieldType::String, 50},
                      {"VERENINNOTU", FieldType::String, 0},  {"ALANNOTU", FieldType::String, 0},
                      {"INDIRIMTUTAR", FieldType::Float64, 0}, {"GENELTUTAR", FieldType::Float64, 0},
                      {"DURUMNO", FieldType::Int32, 0},       {"SATICIADI", FieldType::String, 50},
                  });
    if (carino <= 0) return t;  // no account chosen yet
    // Checks that the account exists before the query.
    CheckAccountExists(db_, carino);
    // The customer join is an inner join, so an order whose customer row is missing is not listed;
    // state and salesperson names are left-joined and come back empty when missing.
    QSqlQuery q = db_.exec(
        QStringLiteral(
            "SELECT o.carino, o.idno, o.tarih, o.kur, o.kurtl, o.veren_id, o.kargo_turu, o.teslim, o.veren, "
            "c.carikod, c.cariadi, o.vergi, o.net_tutar, o.tutar, st.adi AS durum_adi, o.kargo_adi, o.aciklama, "
            "o.alan_notu, o.indirim_tutar, o.genel_tutar, o.durum, sp.adi AS satici_adi "
            "FROM orders o "
            "JOIN customers c ON c.carino = o.carino "
            "LEFT JOIN order_states st ON st.durum = o.durum "
            "LEFT JOIN salespeople sp ON sp.satici_no = o.satici_no "
            "WHERE o.carino = ? ORDER BY o.tarih DESC, o.idno DESC"),
        {carino});
    const auto [colCarino, colIdno, colTarih, colKur, colKurtl, colVerenId, colKargoTuru, colTeslim, colVeren,
                colCarikod, colCariadi, colVergi, colNetTutar, colTutar, colDurumAdi, colKargoAdi, colAciklama,
                colAlanNotu, colIndirimTutar, colGenelTutar, colDurum, colSaticiAdi] =
        ColumnIndexes(q, "carino", "idno", "tarih", "kur", "kurtl", "veren_id", "kargo_turu", "teslim", "veren",
                      "carikod", "cariadi", "vergi", "net_tutar", "tutar", "durum_adi", "kargo_adi", "aciklama",
                      "alan_notu", "indirim_tutar", "genel_tutar", "durum", "satici_adi");
    while (q.next()) {
        t.appendRow({q.value(colCarino),
                     q.value(colIdno),
                     OleFromDateTime(LocalFromUtcText(q.value(colTarih).toString())),
                     q.value(colKur),
                     q.value(colKurtl).toDouble(),
                     q.value(colVerenId).isNull() ? QVariant(0) : q.value(colVerenId),
                     q.value(colKargoTuru),
                     q.value(colTeslim),
                     q.value(colVeren),
                     q.value(colCarikod),
                     q.value(colCariadi),
                     q.value(colVergi).toDouble(),
                     q.value(colNetTutar).toDouble(),
                     q.value(colTutar).toDouble(),
                     q.value(colDurumAdi).toString(),
                     q.value(colKargoAdi),
                     q.value(colAciklama),
                     q.value(colAlanNotu),
                     q.value(colIndirimTutar).toDouble(),
                     q.value(colGenelTutar).toDouble(),
                     q.value(colDurum).toInt(),
                     q.value(colSaticiAdi).toString()});
    }
    return t;
}

// The lines of one order of the account (carino 0: of any account).
DataTable HistoryMethods::SiparisAyrintisi2(qint32 carino, qint32 idnosu)
{
    // An unknown order, or one of another account when carino is not 0, ends in MethodError rather
    // than an empty table.
    CheckOrder(db_, carino, idnosu);
    DataTable t = NewLineTable();
    // LineSelect ends with a space, so the WHERE clause is appended without one.
    QSqlQuery q = db_.exec(LineSelect() + QStringLiteral("WHERE ol.idno = ? ORDER BY ol.sirano"), {idnosu});
    AppendLines(t, q);
    return t;
}

// The footer of an order: its state, delivery type, carrier type and
// carrier, who placed it, and the three notes. carino 0 (what the client
// sends) accepts the order of any account.
std::unique_ptr<TSiparisDipAyrinti> HistoryMethods::SiparisAytintisiDip(qint32 carino, qint32 siranosu)
{
    // Checked first, so a missing or foreign order throws instead of returning an empty footer.
    CheckOrder(db_, carino, siranosu);
    QSqlQuery q = db_.exec(QStringLiteral("SELECT o.aciklama, st.adi, o.veren, o.kargo_adi, o.alan_notu, o.teslim, "
                                          "o.kargo_turu, o.satici_notu "
                                          "FROM orders o LEFT JOIN order_states st ON st.durum = o.durum "
                                          "WHERE o.idno = ?"),
                           {siranosu});
    const auto [colAciklama, colAdi, colVeren, colKargoAdi, colAlanNotu, colTeslim, colKargoTuru, colSaticiNotu] =
        ColumnIndexes(q, "aciklama", "adi", "veren", "kargo_adi", "alan_notu", "teslim", "kargo_turu", "satici_notu");
    auto footer = std::make_unique<TSiparisDipAyrinti>();
    // No row here (for example an order removed after the check) gives a footer with every field
    // left at its default.
    if (!q.next()) return footer;
    // The order's note (aciklama) is the customer's message and alan_notu the seller's reply;
    // KargoCinsi is the carrier type and Kargo the carrier's name.
    footer->setSizinMesaj(q.value(colAciklama).toString());
    footer->setDurumu(q.value(colAdi).toString());
    footer->setVeren(q.value(colVeren).toString());
    footer->setKargo(q.value(colKargoAdi).toString());
    footer->setBizimMesaj(q.value(colAlanNotu).toString());
    footer->setTeslimCinsi(q.value(colTeslim).toString());
    footer->setKargoCinsi(q.value(colKargoTuru).toString());
    footer->setSaticiNotu(q.value(colSaticiNotu).toString());
    return footer;
}

// =============================================================================
// Outstanding order balances

// The account's order lines with an outstanding quantity, oldest order first.
DataTable HistoryMethods::BakiyelerVer2(qint32 carino)
{
    DataTable t = NewLineTable();
    if (carino <= 0) return t;  // no account chosen yet
    CheckAccountExists(db_, carino);
    // Only lines with kalan above 0; ties in order time are broken by order number and then by
    // line number.
    QSqlQuery q = db_.exec(LineSelect() + QStringLiteral("WHERE o.carino = ? AND ol.kalan > 0 "
                                                         "ORDER BY o.tarih, ol.idno, ol.sirano"),
                           {carino});
    AppendLines(t, q);
    return t;
}

// Removes the outstanding quantity of an order line: what was delivered
// stays, nothing more will be. 1 when a balance was removed, 0 when the line
// had none left. The line must belong to the session's working account.
qint32 HistoryMethods::BakiyeDuzenle(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano,
                                     qint32 siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    // Both quantities are only checked as whole pieces; the change itself needs just the line.
    CheckQuantityArg(Adet, "Miktar");
    CheckQuantityArg(Bakiye, "Bakiye");
    qint32 result = 0;
    EditLine line;
    // line and result are written inside the lambda and read after it, so the log can name the
    // line and its old outstanding quantity.
    db_.transaction([&] {
        line = LoadLineForEdit(db_, call_.caller(), k, stokno, sepetsirano, siparissirano);
        // A line with nothing outstanding is left untouched and the call answers 0.
        if (line.outstanding <= 0) return;
        // Only kalan changes; miktar, teslim_edilen and the amounts stay, so the order's totals
        // are not worked out again.
        db_.exec(QStringLiteral("UPDATE order_lines SET kalan = 0 WHERE sirano = ?"), {line.sirano});
        result = 1;
    });
    // Logged only when a balance was removed; line.outstanding still holds the value from before
    // the zeroing.
    if (result)
        LogInfo("Sipariş bakiyesi silindi: satır " + Num(line.sirano) + " (sipariş " + Num(line.idno) + ", " +
                barkod.toStdString() + "), kalan " + Quantity(line.outstanding).toStdString() + " -> 0, " +
                (k ? k->ADI().toStdString() : std::string()));
    return result;
}

// Sets the outstanding quantity of an order line to Bakiye (the client sends
// the same number as Adet). The ordered quantity grows when delivered plus
// outstanding would exceed it, and the line's and order's amounts with it.
// 1 on success.
qint32 HistoryMethods::BakiyeDegistir(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano,
                                      qint32 siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    CheckQuantityArg(Adet, "Miktar");
    CheckQuantityArg(Bakiye, "Yeni bakiye");
    double before = 0;
    EditLine line;
    db_.transaction([&] {
        line = LoadLineForEdit(db_, call_.caller(), k, stokno, sepetsirano, siparissirano);
        before = line.outstanding;
        // The ordered quantity must cover what was delivered plus the new outstanding quantity.
        const double needed = line.delivered + Bakiye;
        // The 1e-9 margin keeps floating-point noise from growing an order. With ordered 10 and
        // delivered 4, Bakiye 8 needs 12, so ordered becomes 12 and the amounts are worked out
        // again; Bakiye 5 needs only 9, so only kalan is written and ordered stays 10.
        if (needed > line.ordered + 1e-9) {
            line.ordered = needed;
            line.outstanding = Bakiye;
            // An unset first price takes the current price before the rewrite, so ilk_fiyat is
            // stored non-zero from then on.
            if (line.firstPrice <= 0) line.firstPrice = line.price;
            RewriteLineAndOrder(db_, line);
        } else {
            // In this branch the ordered quantity is never lowered, even when delivered plus
            // Bakiye ends up below it.
            line.outstanding = Bakiye;
            db_.exec(QStringLiteral("UPDATE order_lines SET kalan = ? WHERE sirano = ?"), {Bakiye, line.sirano});
        }
    });
    // Logged on every call that gets this far; before is the outstanding quantity read inside the
    // transaction.
    LogInfo("Sipariş bakiyesi değiştirildi: satır " + Num(line.sirano) + " (sipariş " + Num(line.idno) + ", " +
            barkod.toStdString() + "), kalan " + Quantity(before).toStdString() + " -> " +
            Quantity(Bakiye).toStdString() + ", " + (k ? k->ADI().toStdString() : std::string()));
    return 1;
}

// Sets the unit price of an order line and its discount to the single rate
// `ind` (the price dialog shows one rate), and works out the line's and the
// order's amounts again. Only sales staff of type 2 may change prices; the
// line's first price (ILKFIYAT) is kept. 1 on success.
qint32 HistoryMethods::BakiyeFiyatDegistir(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano,
                                           qint32 siparissirano, double Adet, double Bakiye, const QString &barkod,
                                           double fiyat, double ind)
{
    CheckQuantityArg(Adet, "Miktar");
    CheckQuantityArg(Bakiye, "Bakiye");
    CheckPrice(fiyat, "Fiyat");
    // The negated test also refuses NaN, which fails every comparison.
    if (!std::isfinite(ind) || ind < 0 || ind > 100) throw MethodError("İndirim oranı 0 ile 100 arasında olmalıdır");
    RequireRecord(k);
    const Caller &caller = call_.caller();
    // Checked before the transaction, so a caller of any other type never takes the row lock.
    if (caller.type != 2) throw MethodError("Fiyat değiştirme yetkiniz yok");
    double before = 0;
    EditLine line;
    db_.transaction([&] {
        line = LoadLineForEdit(db_, call_.caller(), k, stokno, sepetsirano, siparissirano);
        before = line.price;
        // The first price is recorded once, from the price in force before the first change; later
        // changes keep it.
        if (line.firstPrice <= 0) line.firstPrice = line.price;
        // Stored in cents: 12.345 becomes the value RoundTo2Decimals gives, with two decimals.
        line.price = RoundTo2Decimals(fiyat);
        // The single rate replaces all four: with ind 10 the rates become {10, 0, 0, 0}, and a
        // line that had 5 and 3 loses the second rate.
        line.rates = Rates{ind, 0, 0, 0};
        RewriteLineAndOrder(db_, line);
    });
    // The log names the staff user, not the session record's ADI used by the two quantity edits.
    LogInfo("Sipariş satırı fiyatı değiştirildi: satır " + Num(line.sirano) + " (sipariş " + Num(line.idno) + ", " +
            barkod.toStdString() + "), fiyat " + QString::number(before, 'f', 2).toStdString() + " -> " +
            QString::number(line.price, 'f', 2).toStdString() + ", indirim %" + QString::number(ind).toStdString() +
            ", " + caller.name.toStdString());
    return 1;
}

// =============================================================================
// Item order history and the sales reports

// The account's order lines of one stock item (stokno 0: of every item),
// newest first.
DataTable HistoryMethods::TumSiparislerVer(qint32 carino, qint32 stokno)
{
    // The empty table still carries every line column.
    if (carino <= 0) return NewLineTable();  // no account chosen yet
    CheckAccountExists(db_, carino);
    // stokno 0 means every item; only negative values are refused here.
    if (stokno < 0) throw MethodError("Geçersiz stok numarası (" + Num(stokno) + ")");
    // A positive stokno must name an existing stock item, so a mistyped number gives an error
    // rather than an empty list.
    if (stokno > 0 && !db_.scalar(QStringLiteral("SELECT stokno FROM stock WHERE stokno = ?"), {stokno}).isValid())
        throw MethodError("Stok bulunamadı (stok no " + Num(stokno) + ")");
    DataTable t = NewLineTable();
    QString sql = LineSelect() + QStringLiteral("WHERE o.carino = ?");
    QVariantList binds{carino};
    if (stokno > 0) {
        sql += QStringLiteral(" AND ol.stokno = ?");
        binds << stokno;
    }
    // Newest order first; within one order the lines keep their own order.
    sql += QStringLiteral(" ORDER BY o.tarih DESC, ol.idno DESC, ol.sirano");
    QSqlQuery q = db_.exec(sql, binds);
    AppendLines(t, q);
    return t;
}

// The orders placed on the days tarih1 to tarih2 (server local time), of
// every account, ordered by salesperson, date and number; the client
// groups them by SATICIADI and totals TUTAR per group. The salesperson is
// the one the order counts for (orders.satici_no). Sales staff only.
DataTable HistoryMethods::RaporAlinanSiparisler(const TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    RequireRecord(bilgi);
    const Caller &caller = call_.caller();
    // Checked after the record, so a missing record fails before the staff test.
    if (!caller.isStaff()) throw MethodError("Raporlar yalnız satış personeline açıktır");
    // Turns the two client day values into a UTC range that starts at the first day's start and
    // ends just before the day after tarih2, matching the half-open comparison in the query.
    const DayRange range = CalendarDays(tarih1, tarih2);
    DataTable t;
    // IDNO is declared Float64, and each row fills it with a double to match.
    t.addColumns({
                      {"SATICIADI", FieldType::String, 50}, {"IDNO", FieldType::Float64, 0},
                      {"CARINO", FieldType::Int32, 0},      {"TARIH", FieldType::DateTime, 0},
                      {"KUR", FieldType::String, 5},        {"KURTL", FieldType::Float64, 0},
                      {"VERENIDNO", FieldType::Int32, 0},   {"KARGO", FieldType::String, 50},
                      {"TESLIM", FieldType::String, 50},    {"VEREN", FieldType::String, 50},
                      {"CARIKOD", FieldType::String, 25},   {"CARIADI", FieldType::String, 100},
                      {"DURUM", FieldType::String, 100},    {"KARGOADI", FieldType::String, 50},
                      {"VERGI", FieldType::Float64, 0},     {"NETTUTAR", FieldType::Float64, 0},
                      {"TUTAR", FieldType::Float64, 0},
                  });
    QSqlQuery q = db_.exec(
        QStringLiteral(
            "SELECT COALESCE(sp.adi, '') AS satici_adi, o.idno, o.carino, o.tarih, o.kur, o.kurtl, o.veren_id, "
            "o.kargo_turu, o.teslim, o.veren, c.carikod, c.cariadi, st.adi AS durum_adi, o.kargo_adi, o.vergi, "
            "o.net_tutar, o.tutar "
            "FROM orders o "
            "JOIN customers c ON c.carino = o.carino "
            "LEFT JOIN order_states st ON st.durum = o.durum "
            "LEFT JOIN salespeople sp ON sp.satici_no = o.satici_no "
            "WHERE o.tarih >= ? AND o.tarih < ? "
            "ORDER BY COALESCE(sp.adi, ''), o.tarih, o.idno"),
        {range.fromUtc, range.toUtc});
    const auto [colSaticiAdi, colIdno, colCarino, colTarih, colKur, colKurtl, colVerenId, colKargoTuru, colTeslim,
                colVeren, colCarikod, colCariadi, colDurumAdi, colKargoAdi, colVergi, colNetTutar, colTutar] =
        ColumnIndexes(q, "satici_adi", "idno", "carino", "tarih", "kur", "kurtl", "veren_id", "kargo_turu",
                      "teslim", "veren", "carikod", "cariadi", "durum_adi", "kargo_adi", "vergi", "net_tutar",
                      "tutar");
    while (q.next()) {
        const QString salesperson = q.value(colSaticiAdi).toString();
        // Orders with no salesperson sort first under the empty name and are labelled "(Temsilci
        // atanmamış)", so the client groups them together.
        t.appendRow({salesperson.isEmpty() ? QStringLiteral("(Temsilci atanmamış)") : salesperson,
                     q.value(colIdno).toDouble(), q.value(colCarino).toInt(),
                     OleFromDateTime(LocalFromUtcText(q.value(colTarih).toString())), q.value(colKur).toString(),
                     q.value(colKurtl).toDouble(), q.value(colVerenId).isNull() ? QVariant(0) : q.value(colVerenId),
                     q.value(colKargoTuru).toString(), q.value(colTeslim).toString(), q.value(colVeren).toString(),
                     q.value(colCarikod).toString(), q.value(colCariadi).toString(), q.value(colDurumAdi).toString(),
                     q.value(colKargoAdi).toString(), q.value(colVergi).toDouble(), q.value(colNetTutar).toDouble(),
                     q.value(colTutar).toDouble()});
    }
    return t;
}

// The stock items ordered on the days tarih1 to tarih2, one row per item
// with the ordered quantity and the amounts summed over every account's
// order lines (TUTAR before discounts, NETTUTAR after them, TLVERGI the
// tax), best-selling (largest quantity) first. Sales staff only.
DataTable HistoryMethods::RaporEnCokSatilanStoklar(const TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    RequireRecord(bilgi);
    const Caller &caller = call_.caller();
    if (!caller.isStaff()) throw MethodError("Raporlar yalnız satış personeline açıktır");
    const DayRange range = CalendarDays(tarih1, tarih2);
    DataTable t;
    t.addColumns({
                      {"BARKOD", FieldType::String, 50},    {"KOD", FieldType::String, 50},
                      {"ADI", FieldType::String, 100},      {"DEPARTMAN", FieldType::String, 50},
                      {"MIKTAR", FieldType::Float64, 0},    {"NETTUTAR", FieldType::Float64, 0},
                      {"TLVERGI", FieldType::Float64, 0},   {"TUTAR", FieldType::Float64, 0},
                      {"STOKNO", FieldType::Int32, 0},      {"SIPARISSAYISI", FieldType::Int32, 0},
                  });
    // The inner query sums every account's lines per stock item over the order dates. MAX picks
    // one barcode and one name when the item's lines differ, and COUNT(DISTINCT idno) counts
    // orders, not lines. The left join keeps items no longer in stock, whose stock columns come
    // back NULL.
    QSqlQuery q =
        db_.exec(QStringLiteral("SELECT a.stokno, s.barkod AS stok_barkod, s.uretici_kodu, s.oemno, s.adi, a.barkod AS "
                                "satir_barkod, a.stokadi, s.marka, "
                                "a.miktar, a.net_tutar, a.vergi, a.tutar, a.siparis "
                                "FROM (SELECT ol.stokno, MAX(ol.barkod) AS barkod, MAX(ol.stokadi) AS stokadi, "
                                "             SUM(ol.miktar) AS miktar, SUM(ol.net_tutar) AS net_tutar, "
                                "             SUM(ol.vergi_tutari) AS vergi, SUM(ol.tutar) AS tutar, "
                                "             COUNT(DISTINCT ol.idno) AS siparis "
                                "      FROM orders o JOIN order_lines ol ON ol.idno = o.idno "
                                "      WHERE o.tarih >= ? AND o.tarih < ? GROUP BY ol.stokno) a "
                                "LEFT JOIN stock s ON s.stokno = a.stokno"),
                 {range.fromUtc, range.toUtc});
    const auto [colStokno, colStokBarkod, colUreticiKodu, colOemno, colAdi, colSatirBarkod, colStokadi, colMarka,
                colMiktar, colNetTutar, colVergi, colTutar, colSiparis] =
        ColumnIndexes(q, "stokno", "stok_barkod", "uretici_kodu", "oemno", "adi", "satir_barkod", "stokadi",
                      "marka", "miktar", "net_tutar", "vergi", "tutar", "siparis");
    // A finished row plus its sort keys, so that the rows can be ordered here after the rounding.
    struct Item {
        QVariantList row;
        double quantity, net;
        QString code;
    };
    std::vector<Item> items;
    while (q.next()) {
        // The stock barcode wins; an item missing from stock shows the barcode stored on its order
        // lines.
        const QString code =
            q.value(colStokBarkod).isNull() ? q.value(colSatirBarkod).toString() : q.value(colStokBarkod).toString();
        // The maker's code, or the OEM number when that is empty; a NULL reads as an empty string.
        const QString maker = q.value(colUreticiKodu).toString().isEmpty() ? q.value(colOemno).toString()
                                                                           : q.value(colUreticiKodu).toString();
        // The stock name wins; a missing stock item shows the name stored on its lines.
        const QString name = q.value(colAdi).isNull() ? q.value(colStokadi).toString() : q.value(colAdi).toString();
        const double quantity = q.value(colMiktar).toDouble();
        // Rounded before use both in the row and as a sort key, so ties are judged on the amount
        // the client sees.
        const double net = RoundTo2Decimals(q.value(colNetTutar).toDouble());
        items.push_back(
            {{code, maker, name, q.value(colMarka).toString(), quantity, net,
              RoundTo2Decimals(q.value(colVergi).toDouble()), RoundTo2Decimals(q.value(colTutar).toDouble()),
              q.value(colStokno).toInt(), q.value(colSiparis).toInt()},
             quantity,
             net,
             code});
    }
    // Largest quantity first, then larger net amount, then code. Items A and B with quantity 5 and
    // net amounts 50 and 80 come out as B, A; equal quantity and net fall back to the code's
    // alphabetical order.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.quantity != b.quantity) return a.quantity > b.quantity;
        if (a.net != b.net) return a.net > b.net;
        return a.code < b.code;
    });
    for (const Item &i : items) t.appendRow(i.row);
    return t;
}

}  // namespace tarsel::server
