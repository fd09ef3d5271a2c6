/*
 * Builds the column lists of the account history grids as vectors of GridColumn in grid order,
 * using four small helpers that set how a field is captioned, weighted, hidden and offered. The
 * order-line grids (order detail, outstanding balances, item order history) share one shown
 * sequence from ShownLineColumns and then append the same offered and never-offered hidden
 * columns, with each caller adding its own extras in between. The user-type choices come in as a
 * BalanceWindowPlan or as a user type, and each such column takes its shown state and its chooser
 * entry from the same flag. BalanceColumnWidths calls BalanceColumns again, so its widths follow
 * the same order and visibility.
 */
#include "history/historycolumns.h"

#include "grid/columnweights.h"
#include "util/usertype.h"

#include <optional>

namespace tarsel {

namespace {

using C = GridColumn;

// Field names and captions are UTF-8 literals, so Turkish captions such as "Açıklama" come through
// intact. The weight is the column's share when widths are weighted, as in BalanceColumnWidths.
C Text(const char *field, const char *caption, int weight = 1)
{
    return C::text(QString::fromUtf8(field), QString::fromUtf8(caption), weight);
}
// Hidden, offered in the column chooser.
C Offered(const char *field, const char *caption = "", int weight = 1)
{
    return Text(field, caption, weight).hidden();
}
// Hidden and never offered: carried for the code that reads the row.
C Never(const char *field, const char *caption = "")
{
    // This uses weight 0, where Offered keeps the default weight of 1, on top of being hidden and
    // withdrawn from the chooser.
    return Text(field, caption, 0).hidden().notInChooser();
}
// Headed by the column name itself.
C Named(const char *field, int weight = 1) { return Text(field, "", weight); }

// The hidden columns that the order-line grids offer, after the given ones.
void AddOfferedLineColumns(std::vector<C> &cols)
{
    // These fifteen columns are appended after whatever the caller has already added. OEM1 to
    // OEM4, DIGERADI, DPKOD and PKOD have an empty caption, so like Named they are headed by their
    // field names.
    for (C c : {Offered("TARIH", "Tarih"), Offered("KUR", "Kur"), Offered("SAAT", "Saat"),
                Offered("ACIKLAMA", "Açıklama"), Offered("OEM1"), Offered("OEM2"), Offered("OEM3"), Offered("OEM4"),
                Offered("DIGERADI"), Offered("DPKOD"), Offered("MARKA", "Marka"), Offered("MODEL", "Model"),
                Offered("ANAGRUP", "Ana Grup"), Offered("OZELKOD", "Özel Kod"), Offered("PKOD")})
        cols.push_back(c);
}

// The hidden columns of the order-line grids that are never offered.
void AddNeverLineColumns(std::vector<C> &cols, std::initializer_list<const char *> more = {})
{
    // Fourteen uncaptioned fields come first, then three captioned ones, then the caller's `more`.
    for (const char *f : {"SIRANO", "CARINO", "AKTAR", "STOKNO", "TESLIM", "KARGO", "KURTL", "VERENIDNO", "TESLIMID",
                          "KARGOID", "IDNO", "VERENSIRANO", "STOK_STOKNO", "URETICIKODU"})
        cols.push_back(Never(f));
    cols.push_back(Never("INDIRIMTUTAR", "İndirim Tutar"));
    cols.push_back(Never("CARIKOD", "Cari Kod"));
    cols.push_back(Never("CARIADI", "Cari Adı"));
    // `more` lets a grid carry fields it reads but never offers. For example, the balances pass
    // SIPARISNO and STOKHAR_NO here, while OrderLineColumns offers SIPARISNO instead.
    for (const char *f : more) cols.push_back(Never(f));
}

// Order date and time on two lines: the narrow column shows both whole.
C OrderDate() { return Text("VERILISTARIHI", "Sipariş Tarihi", 1).wrap(true); }

// The shown columns the order-line grids have in common, in grid order,
// with `rate` as the discount column and `firstPrice` (if any) after the
// unit price.
std::vector<C> ShownLineColumns(const C &rate, std::optional<C> firstPrice = std::nullopt)
{
    // There are sixteen shown columns, or seventeen with a first price. For example,
    // BalanceColumns places ILKFIYAT at index 7, straight after BIRIMFIYAT and before TUTAR.
    std::vector<C> cols = {OrderDate(),
                           Text("BARKOD", "Barkod", 2),
                           Text("FINISHKOD", "FinishKod", 2),
                           Text("OEMNO", "OEMNo", 2),
                           Text("STOKADI", "Stok Açıklama", 3),
                           Text("MIKTAR", "Miktar").asQuantity(),
                           Text("BIRIMFIYAT", "Birim Fiyat")};
    if (firstPrice) cols.push_back(*firstPrice);
    // The discount column always sits right after TUTAR, whichever column the caller passes as
    // `rate`.
    for (C c : {Text("TUTAR", "Tutar"), rate, Text("NETBIRIMFIYAT", "Net Fiyat"), Named("KDV"),
                Text("VERGITUTARI", "Vergi Tutarı"), Text("NETTUTAR", "Net Tutar"), Text("VEREN", "Veren"),
                Text("TESLIMEDILEN", "Teslim Edilen").asQuantity(), Text("KALAN", "Kalan Bakiye").asQuantity()})
        cols.push_back(c);
    return cols;
}

// INDIRIMYAZI is the rate column of the order detail and of the balances. The item order history
// passes INDIRIMORANI1 instead.
C RateText() { return Text("INDIRIMYAZI", "İn.Oranı%", 2).centred(); }

}  // namespace

// KUR and KURTL are never offered here, while CARIKOD and CARIADI start hidden but can be brought
// back from the chooser.
std::vector<GridColumn> PreviousOrderColumns()
{
    return {
        Never("CARINO"),
        Text("IDNO", "Sipariş No"),
        Text("TARIH", "Tarih"),
        Never("KUR", "Kur"),
        Never("KURTL", "Kur TL"),
        Never("VERENIDNO"),
        Text("KARGO", "Kargo Türü"),
        Text("TESLIM", "Teslim"),
        Text("VEREN", "Veren"),
        Offered("CARIKOD", "Cari Kod"),
        Offered("CARIADI", "Cari Adı"),
        Text("VERGI", "Vergi Tutarı"),
        Text("NETTUTAR", "Net Tutar"),
        Text("TUTAR", "Tutar"),
        Text("DURUM", "Durum"),
        Text("KARGOADI", "Kargo Adı"),
        Text("VERENINNOTU", "Verenin Notu").wrap(true),
        Text("ALANNOTU", "Alanın Notu").wrap(true),
    };
}

std::vector<GridColumn> OrderLineColumns()
{
    // Rate INDIRIMYAZI with no first-price column. SIPARISNO (weight 0) and the four INDIRIMORANI
    // fields are then offered ahead of the common hidden columns.
    std::vector<C> cols = ShownLineColumns(RateText());
    for (C c : {Offered("SIPARISNO", "Sipariş No", 0), Offered("INDIRIMORANI1", "İn.Oranı%"), Offered("INDIRIMORANI2"),
                Offered("INDIRIMORANI3"), Offered("INDIRIMORANI4")})
        cols.push_back(c);
    AddOfferedLineColumns(cols);
    AddNeverLineColumns(cols);
    return cols;
}

std::vector<GridColumn> StatementColumns()
{
    // Unlike the other tables, each shown column here has a fixed width and alignment. The nine
    // widths add up to 1285 pixels, money columns are right-aligned and D is centred. BAKIYE and D
    // are the columns that ComputeRunningBalance fills.
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    return {
        Never("CARINO"),
        Text("TARIH", "Tarih").align(left).withWidth(100),
        Text("TURADI", "Tür Adı").align(left).withWidth(190),
        Text("EVRAK", "Evrak No").align(left).withWidth(140),
        Text("BORC", "Borç").align(right).withWidth(125),
        Text("ALACAK", "Alacak").align(right).withWidth(125),
        Text("KUR", "Kur").align(left).withWidth(50),
        Text("BAKIYE", "Bakiye").align(right).withWidth(135),
        Named("D").centred().withWidth(40),
        Never("IDNO").align(left),
        Text("ACIKLAMA", "Açıklama").align(left).withWidth(380),
    };
}

std::vector<GridColumn> InvoiceColumns()
{
    std::vector<C> cols = {
        Text("OEMNO", "Oem No", 2),
        Text("STOKADI", "Açıklama", 4),
        Text("FINISHKOD", "Finish Kod", 2),
        Text("MARKA", "Marka", 2),
        Text("MODEL", "Model", 3),
        Text("ANAGRUP", "Ana Grup", 2),
        Text("BIRIM", "Birim"),
        Text("STOKHAR_MIKTAR", "Miktar").asQuantity(),
        Text("STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", 2),
        Text("STOKHAR_TLTUTAR", "Tutar", 2),
        Text("STOKHAR_INDIRIM1", "%İnd1 "),
        Text("STOKHAR_INDIRIM2", "%İnd2"),
        Text("KDV", "Kdv"),
        Text("STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", 2),
        Text("STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", 2),
        Text("STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", 2),
        Text("STOKHAR_NETTLTUTAR", "Net Tutar", 2),
        Offered("OZELKOD", "Özel Kod"),
        Offered("BARKOD", "Barkod", 2),
        Offered("STOKHAR_HAREKETTARIHI", "Tarih"),
        Offered("STOKHAR_HAREKETTIPI2", "Türü", 2),
        Offered("EVRAKNO", "Evrak No", 2),
        Offered("STOKHAR_TLVERGI", "Vergi"),
        Offered("IRSALIYEEVRAKNO", "İrsaliye No", 2),
        Offered("STOKHAR_IRSTARIHI", "İrsaliye Tarihi"),
        Offered("SATIRACIKLMASI", "Açıklama", 2),
        Offered("STOKHAR_SAAT", "Saat"),
        Offered("STOKHAR_VADE", "Vade(Gün)"),
        Offered("SIPARISEVRAKNO", "Sipariş EvrakNo", 2),
        Offered("SIPARISTARIHI", "Sipariş Tarihi"),
        Offered("IRSALIYETIP2", "İrsaliye Tipi", 2),
    };
    // The remaining 32 result fields stay in the grid's table but are never shown or offered.
    for (const char *f : {"STOKHAR_INDIRIM3", "STOKHAR_INDIRIM4", "STOKHAR_INDIRIM5", "STOKHAR_INDIRIM6",
                          "STOKHAR_INDIRIM7", "STOKHAR_INDIRIM8", "STOKHAR_DOVIZBIRIMFIYATI", "STOKHAR_DOVIZVERGI",
                          "STOKHAR_DOVIZTUTAR", "STOKHAR_PARTI", "STOKHAR_BEDEN", "STOKHAR_RENK", "STOKHAR_MASRAF1",
                          "STOKHAR_MASRAF2", "STOKHAR_DOVIZTOPLAMINDIRIM", "STOKHAR_DOVIZTOPLAMMASRAF",
                          "STOKHAR_NETDOVIZBIRIMFIYATI", "STOKHAR_NETDOVIZTUTAR", "STOKHAR_KURTL", "SIPARISTIPI",
                          "IRSALIYETIPINO", "STOKCARIKOD", "SUBE_NO", "STOKHAR_CARINO", "KUR_KURSIMGE", "SATICIADI",
                          "URETICIKODU", "DPKOD", "ENADI", "PKOD", "BELGENO", "IDNO"})
        cols.push_back(Never(f));
    return cols;
}

std::vector<GridColumn> CollectionColumns()
{
    // The result's own column names serve as captions. EvrakNo, Ref and Saat start hidden but keep
    // weight 1 and their chooser entry, while the last four are neither shown nor offered.
    return {
        Named("Tarih"), Named("Türü"), Named("Cins"), Named("Vade"), Named("Tutar"),
        Named("EvrakNo").hidden(), Named("Ref").hidden(), Named("Saat").hidden(),
        Never("Kur"), Never("KurTL"), Never("Açıklama"), Never("Döviz Tutar"),
    };
}

std::vector<GridColumn> BalanceColumns(const BalanceWindowPlan &plan)
{
    // ILKFIYAT is shown and offered only when the plan allows it, so a user who may not see it
    // cannot pick it from the chooser either. ELDEKI, DURUM and the two ordered quantities below
    // pair shown() and chooser() the same way.
    std::vector<C> cols =
        ShownLineColumns(RateText(), Text("ILKFIYAT", "İlk Fiyat").shown(plan.showFirstPrice).chooser(plan.showFirstPrice));
    // These columns follow KALAN in this order. DURUM draws from the stock-state icon set and is
    // the only one driven by a negated flag, hideStatus.
    for (C c : {Text("ELDEKI", "Eldeki").asQuantity().shown(plan.showStockOnHand).chooser(plan.showStockOnHand),
                C::icon(QStringLiteral("DURUM"), QStringLiteral("Durum"), 1, IconSet::stockStates())
                    .shown(!plan.hideStatus)
                    .chooser(!plan.hideStatus),
                Named("ALINANSIPARIS").asQuantity().shown(plan.showOrderedQuantities).chooser(plan.showOrderedQuantities),
                Named("VERILENSIPARIS").asQuantity().shown(plan.showOrderedQuantities).chooser(plan.showOrderedQuantities),
                Offered("INDIRIMORANI1", "İn.Oranı%"), Offered("INDIRIMORANI2"), Offered("INDIRIMORANI3"),
                Offered("INDIRIMORANI4")})
        cols.push_back(c);
    AddOfferedLineColumns(cols);
    AddNeverLineColumns(cols, {"SIPARISNO", "STOKHAR_NO"});
    cols.push_back(Never("IDNO").withId(QStringLiteral("IDNO_2")));  // a second column bound to IDNO
    return cols;
}

std::vector<std::pair<QString, int>> BalanceColumnWidths(const BalanceWindowPlan &plan, int gridWidth)
{
    // Rebuilds the columns for the same plan, so the widths line up with what BalanceColumns gives
    // the grid.
    const std::vector<C> cols = BalanceColumns(plan);
    std::vector<int> weights;
    std::vector<bool> visible;
    for (const C &c : cols) {
        weights.push_back(c.weight);
        visible.push_back(c.visible);
    }
    // Hidden columns are passed along with their flags rather than dropped, so `widths` is indexed
    // like `cols`. The loop below relies on there being one width per column.
    const std::vector<int> widths = ComputeWeightedWidths(weights, visible, gridWidth);
    std::vector<std::pair<QString, int>> out;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (visible[i]) out.emplace_back(cols[i].key(), widths[i]);
    return out;
}

std::vector<GridColumn> OrderHistoryColumns(int userType)
{
    // These are two independent switches: the sales staff get ELDEKI, and every user type except 3
    // gets DURUM. Each flag sets both the shown state and the chooser entry.
    const bool staff = IsSalesStaff(userType);
    const bool status = userType != 3;
    std::vector<C> cols = ShownLineColumns(Text("INDIRIMORANI1", "İn.Oranı%"));
    cols.push_back(Text("ELDEKI", "Eldeki").shown(staff).chooser(staff));
    cols.push_back(C::icon(QStringLiteral("DURUM"), QStringLiteral("Durum"), 1, IconSet::stockStates())
                       .shown(status)
                       .chooser(status));
    AddOfferedLineColumns(cols);
    // Here the ordered quantities and the extra discount rates are carried but never offered,
    // whereas the balances window may show or offer them.
    AddNeverLineColumns(cols, {"SIPARISNO", "STOKHAR_NO", "INDIRIMORANI2", "INDIRIMORANI3", "ALINANSIPARIS",
                               "VERILENSIPARIS"});
    // ILKFIYAT is carried but never shown or offered here, whatever the user type.
    cols.push_back(Never("ILKFIYAT", "İlk Fiyat"));
    cols.push_back(Never("IDNO").withId(QStringLiteral("IDNO_2")));
    return cols;
}

std::vector<GridColumn> ReceivedOrdersColumns()
{
    return {
        Named("SATICIADI").hidden().notInChooser(),
        Named("TARIH"),
        Named("IDNO").hidden(),
        Named("VERGI"),
        Named("NETTUTAR"),
        Named("TUTAR"),
        Named("CARINO").hidden(),
        Named("KUR").hidden(),
        Named("KURTL").hidden(),
        Named("VERENIDNO").hidden(),
        Named("KARGO"),
        Named("TESLIM"),
        Named("VEREN"),
        Named("CARIKOD"),
        Named("CARIADI", 2),
        Named("DURUM"),
        Named("KARGOADI"),
    };
}

std::vector<GridColumn> SoldStocksColumns()
{
    // These eight fields match SoldStocksSpec one for one and in the same order. ADI has the
    // largest weight, 4.
    return {Named("BARKOD", 2), Named("KOD", 2),     Named("ADI", 4),     Named("DEPARTMAN", 2),
            Named("MIKTAR").asQuantity(), Named("NETTUTAR"), Named("TLVERGI"), Named("TUTAR")};
}

}  // namespace tarsel
