// Rules of the customer console and of the account history that need no
// window: the console's search text, count captions, report requests and
// files and customer card; the order totals, the running balance, the
// document of a movement, the price and quantity dialogs, what the balances
// window shows per opener and user type and its column widths, the item
// history's columns, the placement of the detail windows and the fixed
// report columns.

#include "history/consolelogic.h"
#include "history/historycolumns.h"
#include "history/historylogic.h"
#include "remote/baglantiu.h"
#include "wire/datatable.h"


#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace tarsel;

// ------------------------------------------------------------ console

TEST(Console, SearchTextCountsAndReportFiles)
{
    EXPECT_EQ(CustomerSearchText(QStringLiteral("  ızmır oto\t")), QStringLiteral("izmir oto"));
    EXPECT_EQ(CustomerSearchText(QStringLiteral("IŞIK")), QStringLiteral("IŞIK"));
    EXPECT_EQ(CustomerSearchText(QString()), QString());
    // A basket count of zero or below gives an empty caption. The state count shows "0" even at
    // zero.
    EXPECT_EQ(BasketCountCaption(0), QString());
    EXPECT_EQ(BasketCountCaption(-2), QString());
    EXPECT_EQ(BasketCountCaption(4), QStringLiteral("4"));
    EXPECT_EQ(StateCountCaption(0), QStringLiteral("0"));
    // The file number is the second argument plus the third: 6 + 1234 gives rapor1240.pdf. With 0
    // it stays rapor6.pdf.
    EXPECT_EQ(ReportFilePath(QStringLiteral("/d"), 6, 1234), QStringLiteral("/d/rapor1240.pdf"));
    EXPECT_EQ(ReportFilePath(QStringLiteral("/d"), 6, 0), QStringLiteral("/d/rapor6.pdf"));
    // Days are counted from 30 December 1899, which is day 0. From there to 1 January 2024 is
    // 45292 days.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayNumber(QDate(2024, 1, 1)), 45292.0);
}

TEST(Console, ReportPlans)
{
    // The session's own account (555), name ("SATIS") and user type 1. The plans below read these
    // when the report is not tied to the focused row.
    TSonucBilgisi session;
    session.setCARINO(555);
    session.setADI(QStringLiteral("SATIS"));
    session.setMusteriTipi(1);
    // The summary is tied to the row: it takes the row's account 1234 and the seller name passed
    // in, with one date and report number 6.
    const ReportPlan ozet = PlanReport(ConsoleReport::CariOzeti, true, 1234, QStringLiteral("Ayşe"), session);
    EXPECT_TRUE(ozet.allowed);
    EXPECT_FALSE(ozet.twoDates);
    EXPECT_EQ(ozet.raporno, 6);
    EXPECT_EQ(ozet.carino, 1234);
    EXPECT_EQ(ozet.saticiadi, QStringLiteral("Ayşe"));
    // The summary is refused when the row's account is 0 or when the flag in the second argument
    // is false.
    EXPECT_FALSE(PlanReport(ConsoleReport::CariOzeti, true, 0, {}, session).allowed);
    EXPECT_FALSE(PlanReport(ConsoleReport::CariOzeti, false, 5, {}, session).allowed);

    // The purchase/sales table asks for two dates and takes report number 7. Its account comes
    // from the session, not from the row's 1234.
    const ReportPlan tablo = PlanReport(ConsoleReport::AlisSatisTablosu, true, 1234, QStringLiteral("Ayşe"), session);
    EXPECT_TRUE(tablo.allowed);
    EXPECT_TRUE(tablo.twoDates);
    EXPECT_EQ(tablo.raporno, 7);
    EXPECT_EQ(tablo.carino, 555);  // the session's account, not the row's
    // With a false flag and no row account, the table is refused, just as the summary is.
    EXPECT_FALSE(PlanReport(ConsoleReport::AlisSatisTablosu, false, 0, {}, session).allowed);

    // The bulk due-dates report is allowed with no row at all. It uses report number 6 and account
    // 0, and for user type 1 the seller name is the session's ADI.
    const ReportPlan vade = PlanReport(ConsoleReport::TopluAlacakVadeleri, false, 0, {}, session);
    EXPECT_TRUE(vade.allowed);
    EXPECT_EQ(vade.raporno, 6);
    EXPECT_EQ(vade.carino, 0);
    EXPECT_EQ(vade.saticiadi, QStringLiteral("SATIS"));
    // For user type 2 the seller name is "." instead of the session's name.
    session.setMusteriTipi(2);
    EXPECT_EQ(PlanReport(ConsoleReport::TopluAlacakVadeleri, false, 0, {}, session).saticiadi, QStringLiteral("."));
}

TEST(Console, CardTexts)
{
    // One customer row with every field the card reads. The balance and discount columns are
    // numbers, the rest are text.
    DataTable t;
    for (const char *c : {"CARIKOD", "CARIADI", "ILCE", "IL", "VERGIDAIRESI", "VERGINO", "DURUM"})
        t.addColumn(QLatin1String(c), FieldType::String);
    t.addColumn(QStringLiteral("TLBAKIYE"), FieldType::Float64);
    t.addColumn(QStringLiteral("INDIRIM"), FieldType::Float64);
    t.appendRow({"120.01.001", "ÖZKAN OTO", "Kadıköy", "İstanbul", "Kadıköy", "123", "Borçlu", 18450.75, 5.0});
    const CustomerCard c = CardFromRow(t, 0, QLocale(QLocale::Turkish, QLocale::Turkey));
    // District and city are joined with "/", and so are tax office and tax number. The balance
    // uses Turkish grouping and decimals with DURUM appended, so 18450.75 becomes "18.450,75
    // Borçlu". A whole discount shows no decimals.
    EXPECT_EQ(c.ilce, QStringLiteral("Kadıköy/İstanbul"));
    EXPECT_EQ(c.vergi, QStringLiteral("Kadıköy/123"));
    EXPECT_EQ(c.bakiye, QStringLiteral("18.450,75 Borçlu"));
    EXPECT_EQ(c.indirim, QStringLiteral("5"));
}

// The card's numbers follow the user's regional settings, whatever the
// program's default locale is.
TEST(Console, CardNumbersInTheUsersFormat)
{
    DataTable t;
    t.addColumn(QStringLiteral("INDIRIM"), FieldType::Float64);
    t.addColumn(QStringLiteral("VADE"), FieldType::Int32);
    t.addColumn(QStringLiteral("TLBAKIYE"), FieldType::Float64);
    const struct {
        double indirim;
        qint32 vade;
        const char *tr, *en;
    } cases[] = {
        {7.5, 30, "7,5", "7.5"}, {12.25, 60, "12,25", "12.25"}, {0, 0, "0", "0"}, {10, 45, "10", "10"},
    };
    // QLocale::setDefault is process-wide, so the default in force before the test is kept here
    // and put back at the end. Otherwise later tests would format under whatever default this test
    // left behind.
    const QLocale before;
    // The C default cannot produce comma decimals. So a comma in the explicit-locale results can
    // only come from the locale argument.
    QLocale::setDefault(QLocale::c());
    for (const auto &c : cases) {
        t.clearRows();
        t.appendRow({c.indirim, c.vade, 0.0});
        // Under the explicit Turkish locale, 7.5 shows as "7,5". The due days come out as the
        // plain integer text, 30 as "30".
        const CustomerCard tr = CardFromRow(t, 0, QLocale(QLocale::Turkish, QLocale::Turkey));
        EXPECT_EQ(tr.indirim, QString::fromUtf8(c.tr));
        EXPECT_EQ(tr.vade, QString::number(c.vade));
        EXPECT_EQ(CardFromRow(t, 0, QLocale(QLocale::English, QLocale::UnitedStates)).indirim, QString::fromUtf8(c.en));
        // With no locale argument, the card follows the program's default locale. Setting that
        // default to Turkish gives the Turkish text.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        EXPECT_EQ(CardFromRow(t, 0).indirim, QString::fromUtf8(c.tr)) << "the program's locale by default";
        // The default goes back to C within each case, so the next case's explicit-locale checks
        // again run under C.
        QLocale::setDefault(QLocale::c());
    }
    QLocale::setDefault(before);
}

// ------------------------------------------------------------ account history

namespace {

// Order lines with the columns the totals read: TUTAR, INDIRIMTUTAR,
// VERGITUTARI (and KDV, the line's own rate, which the totals do not need).
DataTable Lines(std::initializer_list<std::array<double, 4>> rows)
{
    // Each array's four values fill TUTAR, INDIRIMTUTAR, VERGITUTARI and KDV, in that order.
    DataTable t;
    t.addColumns({{"TUTAR", FieldType::Float64}, {"INDIRIMTUTAR", FieldType::Float64},
                  {"VERGITUTARI", FieldType::Float64}, {"KDV", FieldType::Float64}});
    for (const auto &r : rows) t.appendRow({r[0], r[1], r[2], r[3]});
    return t;
}

// Each pair is a debit and a credit. TURADI, BAKIYE (999) and D ("?") are filled with values the
// expected results never take, so the checks show that ComputeRunningBalance writes the last two.
DataTable Movements(std::initializer_list<std::pair<double, double>> rows)
{
    DataTable t;
    t.addColumns({{"TURADI", FieldType::String, 30}, {"BORC", FieldType::Float64}, {"ALACAK", FieldType::Float64},
                  {"BAKIYE", FieldType::Float64}, {"D", FieldType::String, 1}});
    for (const auto &[borc, alacak] : rows) t.appendRow({QStringLiteral("x"), borc, alacak, 999.0, QStringLiteral("?")});
    return t;
}

// Every formatted figure below is compared as Turkish text: "." groups thousands and "," marks
// decimals.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

}  // namespace

// The first case traces as follows. Gross is 60 + 50 = 110 and discount is 10, so net is 100. Tax
// is the lines' own 10.80 + 7.20 = 18, and the grand total is 118. The grand total always shows at
// least two integer digits, hence "00,06", while the other totals show "0,05".
TEST(OrderTotals, TaxIsTheSumOfTheLinesOwnTax)
{
    const struct {
        const char *name;
        DataTable lines;
        const char *toplam, *indirim, *ara, *vergi, *genel;
    } cases[] = {
        {"net 100.00 on 18 % lines", Lines({{60, 0, 10.80, 18}, {50, 10, 7.20, 18}}), "110,00", "10,00", "100,00",
         "18,00", "118,00"},
        {"net 0.05", Lines({{0.05, 0, 0.01, 18}}), "0,05", "0,00", "0,05", "0,01", "00,06"},
        {"an empty order", Lines({}), "0,00", "0,00", "0,00", "0,00", "00,00"},
        // The lines' own rates, not a fixed 18 %: 20 % and 10 % lines.
        {"net 100.00 on 20 % lines", Lines({{100, 0, 20, 20}}), "100,00", "0,00", "100,00", "20,00", "120,00"},
        {"mixed rates", Lines({{200, 50, 30, 20}, {100, 0, 10, 10}}), "300,00", "50,00", "250,00", "40,00",
         "290,00"},
        // Rounded to cents after each addition.
        {"cents", Lines({{0.105, 0.004, 0.0149, 18}, {0.105, 0.004, 0.0149, 18}}), "0,22", "0,00", "0,22", "0,02",
         "00,24"},
    };
    // SCOPED_TRACE labels any failure with the case's name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The totals are computed from the lines, then formatted in Turkish, for each case.
        const OrderTotalTexts t = FormatOrderTotals(ComputeOrderTotals(c.lines), kTurkish);
        EXPECT_EQ(t.toplam, QString::fromUtf8(c.toplam));
        EXPECT_EQ(t.indirim, QString::fromUtf8(c.indirim));
        EXPECT_EQ(t.ara, QString::fromUtf8(c.ara));
        EXPECT_EQ(t.vergi, QString::fromUtf8(c.vergi));
        EXPECT_EQ(t.genel, QString::fromUtf8(c.genel));
    }
}

TEST(OrderTotals, SellerNoteBlock)
{
    // A seller's note of only blanks leaves the taker's note as it is. Any other note is appended,
    // untrimmed, after a dashed line and a "Satıcı Notu:" heading.
    EXPECT_EQ(TakerNoteText(QStringLiteral("Hazırlandı."), QStringLiteral(" \t ")), QStringLiteral("Hazırlandı."));
    EXPECT_EQ(TakerNoteText(QStringLiteral("Hazırlandı."), QStringLiteral(" Vade 60 gün ")),
              QStringLiteral("Hazırlandı.\n----------------------\nSatıcı Notu:\n Vade 60 gün "));
    // An empty taker's note gets no leading newline: the text starts with the dashed line.
    EXPECT_EQ(TakerNoteText(QString(), QStringLiteral("Not")), QStringLiteral("----------------------\nSatıcı Notu:\nNot"));
}

// The balance is the running sum of debit minus credit, rounded to cents at each row. D is "B"
// when the balance is above zero, "A" below and " " at exactly zero. Rounding is what makes 0.10 +
// 0.20 − 0.30 land on 0 rather than a tiny remainder.
TEST(RunningBalance, RoundedAtEveryRowWithItsSide)
{
    struct {
        const char *name;
        DataTable rows;
        std::vector<double> balance;
        std::vector<const char *> side;
    } cases[] = {
        {"debit then a larger credit", Movements({{100, 0}, {0, 150}}), {100, -50}, {"B", "A"}},
        {"0.10, 0.20, -0.30 end at exactly 0", Movements({{0.10, 0}, {0.20, 0}, {0, 0.30}}), {0.10, 0.30, 0},
         {"B", "B", " "}},
        {"cancelling row by row", Movements({{250.5, 250.5}, {0, 0}}), {0, 0}, {" ", " "}},
        {"an empty statement", Movements({}), {}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComputeRunningBalance(c.rows);
        // The row count must match before the per-row checks index the expected vectors.
        ASSERT_EQ(c.rows.rowCount(), c.balance.size());
        for (std::size_t r = 0; r < c.balance.size(); ++r) {
            // Exact equality holds only because each stored balance is already rounded to cents.
            EXPECT_EQ(c.rows.number(r, QStringLiteral("BAKIYE")), c.balance[r]) << r;  // exactly: rounded to cents
            EXPECT_EQ(c.rows.text(r, QStringLiteral("D")), QString::fromUtf8(c.side[r])) << r;
        }
    }
    // A result without the two columns gets them.
    DataTable bare;
    // Here there is no BAKIYE or D column. ComputeRunningBalance adds both and fills them: 10 −
    // 2.5 = 7.5, a debit side, so "B".
    bare.addColumns({{"BORC", FieldType::Float64}, {"ALACAK", FieldType::Float64}});
    bare.appendRow({10.0, 2.5});
    ComputeRunningBalance(bare);
    EXPECT_EQ(bare.number(0, QStringLiteral("BAKIYE")), 7.5);
    EXPECT_EQ(bare.text(0, QStringLiteral("D")), QStringLiteral("B"));
}

// Matching is case-sensitive. "Tahsilat" and "Tediye" count as a collection only when they are the
// whole text, so a leading space or a further word gives None. The invoice cases all contain
// "Fatura" with a capital F, while the lower-case "satış faturası" gives None.
TEST(Statement, MovementKindChoosesTheDocument)
{
    const struct {
        const char *text;
        DocumentKind kind;
    } cases[] = {
        {"Tahsilat", DocumentKind::Collection},     {"Tediye", DocumentKind::Collection},
        {"Satış Faturası", DocumentKind::Invoice},  {"Satış İade Faturası", DocumentKind::Invoice},
        {"Fatura", DocumentKind::Invoice},          {"Alış Faturası (iade)", DocumentKind::Invoice},
        {"tahsilat", DocumentKind::None},           {"Tahsilat Makbuzu", DocumentKind::None},
        {" Tahsilat", DocumentKind::None},          {"satış faturası", DocumentKind::None},
        {"Virman", DocumentKind::None},             {"", DocumentKind::None},
    };
    for (const auto &c : cases) EXPECT_EQ(DocumentKindOf(QString::fromUtf8(c.text)), c.kind) << c.text;
    // The receipt path is the folder, then "sanalposodeme", then the number and ".pdf".
    EXPECT_EQ(ReceiptFilePath(QStringLiteral("/b/Belgeler"), 12), QStringLiteral("/b/Belgeler/sanalposodeme12.pdf"));
}

// Net is price less the discount percent, and tax is added at the given rate. For example, 250
// less 12.5 % is 218.75, and 218.75 × 1.10 = 240.625, shown as "240,63". Likewise 1234.5 × 1.01 =
// 1246.845, shown as "1.246,85". Both figures show at least two integer digits, so 5 becomes
// "05,00".
TEST(PriceDialog, FiguresAtTheLinesOwnRate)
{
    const struct {
        double fiyat, iskonto, kdv;
        const char *net, *withTax;
    } cases[] = {
        {100, 0, 18, "100,00", "118,00"},    {100, 10, 18, "90,00", "106,20"},
        {100, 10, 20, "90,00", "108,00"},    {250, 12.5, 10, "218,75", "240,63"},
        {5, 0, 20, "05,00", "06,00"},        {100, 100, 20, "00,00", "00,00"},
        {1234.5, 0, 1, "1.234,50", "1.246,85"}, {0, 0, 20, "00,00", "00,00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.fiyat) + " %" + std::to_string(c.iskonto) + " kdv " + std::to_string(c.kdv));
        const PriceFigureTexts t = FormatPriceFigures(ComputePriceFigures(c.fiyat, c.iskonto, c.kdv), kTurkish);
        EXPECT_EQ(t.net, QString::fromUtf8(c.net));
        EXPECT_EQ(t.taxIncluded, QString::fromUtf8(c.withTax));
    }
}

// Text that reads as a whole number after trimming is clamped into 1 to 1000. Anything else,
// including "2,5", gives 1.
TEST(BalanceDialog, QuantityStaysWithinOneToAThousand)
{
    const struct {
        const char *typed;
        int clamped;
        bool enterAccepts;
    } cases[] = {
        {"5", 5, true},        {"1", 1, true},         {"1000", 1000, true}, {" 12 ", 12, true},
        {"1001", 1000, false}, {"50000", 1000, false}, {"0", 1, false},      {"-3", 1, false},
        {"abc", 1, false},     {"", 1, false},         {"2,5", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ClampBalanceQuantity(QString::fromUtf8(c.typed)), c.clamped);
        // Enter accepts only text that was already within range. The value it carries is the
        // clamped one even when it refuses, so "1001" gives 1000 with no accept.
        const QuantityEnter e = BalanceQuantityOnEnter(QString::fromUtf8(c.typed));
        EXPECT_EQ(e.accept, c.enterAccepts);
        EXPECT_EQ(e.value, c.clamped);
    }
}

// In these cases, only type 2 sees the first price and may change it, and only types 1 and 2 see
// stock on hand. Ordered quantities appear for types 1 and 2 but never from PreviousOrders. Only
// type 3 hides the status, and only the Tab opener is embedded.
TEST(BalanceWindow, WhatEachOpenerShowsByUserType)
{
    // opener, type -> first price / price change, stock on hand, ordered quantities, status hidden
    const struct {
        BalanceOpener opener;
        int type;
        bool firstPrice, onHand, ordered, statusHidden, embedded;
    } cases[] = {
        {BalanceOpener::Tab, 1, false, true, true, false, true},
        {BalanceOpener::Tab, 2, true, true, true, false, true},
        {BalanceOpener::Tab, 3, false, false, false, true, true},
        {BalanceOpener::Tab, 4, false, false, false, false, true},
        {BalanceOpener::PreviousOrders, 1, false, true, false, false, false},
        {BalanceOpener::PreviousOrders, 2, true, true, false, false, false},
        {BalanceOpener::PreviousOrders, 3, false, false, false, true, false},
        {BalanceOpener::Console, 1, false, true, true, false, false},
        {BalanceOpener::Console, 2, true, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.opener)) + " type " + std::to_string(c.type));
        const BalanceWindowPlan p = PlanBalanceWindow(c.opener, c.type);
        EXPECT_EQ(p.showFirstPrice, c.firstPrice);
        EXPECT_EQ(p.allowPriceChange, c.firstPrice);
        EXPECT_EQ(p.showStockOnHand, c.onHand);
        EXPECT_EQ(p.showOrderedQuantities, c.ordered);
        EXPECT_EQ(p.hideStatus, c.statusHidden);
        EXPECT_EQ(p.embedded, c.embedded);
        // Only the Console opener opens the window maximised.
        EXPECT_EQ(p.maximised, c.opener == BalanceOpener::Console);
    }
    // The seller's stock on hand in the quantity dialog: sales staff only.
    for (int type : {0, 3, 4, 5}) EXPECT_FALSE(ShowsStockOnHand(type)) << type;
    for (int type : {1, 2}) EXPECT_TRUE(ShowsStockOnHand(type)) << type;
}

TEST(BalanceWindow, ColumnWidthsPerUserType)
{
    // The tab on a grid 1130 pixels wide: 1100 pixels shared by the weights
    // of the shown columns (22 for a dealer of type 3, 23 of type 4, 26 for
    // sales staff of type 1, 27 of type 2).
    const struct {
        int type;
        int unit;
        std::vector<const char *> absent;
    } cases[] = {
        {3, 1100 / 22, {"ILKFIYAT", "ELDEKI", "DURUM", "ALINANSIPARIS", "VERILENSIPARIS"}},
        {4, 1100 / 23, {"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"}},
        {1, 1100 / 26, {"ILKFIYAT"}},
        {2, 1100 / 27, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // A 1130-pixel grid leaves 1100 pixels to share. The unit is 1100 divided by the shown
        // columns' weight, in integer division. For type 4 that is 1100 / 23 = 47, so STOKADI gets
        // 141 and the widths sum to 23 × 47 = 1081. The truncation loss stays below 30, which the
        // two sum checks bound.
        const auto widths = BalanceColumnWidths(PlanBalanceWindow(BalanceOpener::Tab, c.type), 1130);
        // The column/width pairs go into a map so each field's width can be looked up, and an
        // absent field checked by count.
        std::map<QString, int> w(widths.begin(), widths.end());
        EXPECT_EQ(w.at(QStringLiteral("VERILISTARIHI")), c.unit);
        EXPECT_EQ(w.at(QStringLiteral("STOKADI")), 3 * c.unit);
        EXPECT_EQ(w.at(QStringLiteral("INDIRIMYAZI")), 2 * c.unit);
        EXPECT_EQ(w.at(QStringLiteral("KALAN")), c.unit);
        for (const char *f : c.absent) EXPECT_EQ(w.count(QLatin1String(f)), 0u) << f;
        int sum = 0;
        for (const auto &[field, width] : widths) sum += width;
        EXPECT_LE(sum, 1100);
        EXPECT_GT(sum, 1100 - 30);
    }
}

// In this test, types 1 and 2 see the same columns, with ELDEKI right after KALAN and DURUM last.
// Type 3 sees neither ELDEKI nor DURUM, and type 4 sees DURUM but not ELDEKI.
TEST(OrderHistory, StockOnHandAfterTheRemainderForSalesStaffOnly)
{
    auto keys = [](int type) {
        QStringList shown;
        for (const GridColumn &c : OrderHistoryColumns(type))
            if (c.visible) shown << c.key();
        return shown;
    };
    const QStringList staff = keys(1);
    ASSERT_TRUE(staff.contains(QStringLiteral("ELDEKI")));
    EXPECT_EQ(staff.indexOf(QStringLiteral("ELDEKI")), staff.indexOf(QStringLiteral("KALAN")) + 1);
    EXPECT_EQ(staff.last(), QStringLiteral("DURUM"));
    EXPECT_EQ(keys(2), staff);
    EXPECT_FALSE(keys(3).contains(QStringLiteral("ELDEKI")));
    EXPECT_FALSE(keys(3).contains(QStringLiteral("DURUM")));
    EXPECT_FALSE(keys(4).contains(QStringLiteral("ELDEKI")));
    EXPECT_TRUE(keys(4).contains(QStringLiteral("DURUM")));
    // What a user type does not see is not offered in the column chooser either.
    for (const GridColumn &c : OrderHistoryColumns(3)) {
        if (c.key() == QLatin1String("ELDEKI") || c.key() == QLatin1String("DURUM")) {
            EXPECT_FALSE(c.inChooser) << c.key().toStdString();
        }
    }
}

TEST(DetailWindows, SizedByTheScreenCentredOverTheMainWindow)
{
    // The size is the screen's less lessW and lessH, centred on the main window and then pushed
    // back inside the screen. Over the main window at x = 600, centring would start at 983 − 633 =
    // 350 and end past 1366, so the window moves left to 100. Over the small window, whose centre
    // is (650, 350), the window is 1286 × 618 at (7, 41). A null main rect centres on the screen.
    const QRect screen(0, 0, 1366, 768);
    const struct {
        const char *name;
        QRect main;
        int lessW, lessH;
        QRect expected;
    } cases[] = {
        {"over a maximised main window", QRect(0, 0, 1366, 768), 100, 150, QRect(50, 75, 1266, 618)},
        {"over a main window to the right: kept on the screen", QRect(600, 0, 766, 768), 100, 150,
         QRect(100, 75, 1266, 618)},
        {"over a small main window in the middle", QRect(400, 200, 500, 300), 80, 150, QRect(7, 41, 1286, 618)},
        {"no main window: the screen's centre", QRect(), 100, 150, QRect(50, 75, 1266, 618)},
    };
    // Each case is checked against its expected rectangle, and a failure names the case.
    for (const auto &c : cases) EXPECT_EQ(DetailWindowGeometry(screen, c.main, c.lessW, c.lessH), c.expected) << c.name;
    // On a second screen.
    EXPECT_EQ(DetailWindowGeometry(QRect(1366, 0, 1920, 1080), QRect(1366, 0, 1920, 1080), 100, 150),
              QRect(1416, 75, 1820, 930));
}

// The result is copied into the spec's fixed columns, in the spec's order: SATICIADI comes first
// although it is second in the result. Columns outside the spec, like EXTRA, are dropped. Types
// follow the spec, so an Int32 IDNO arrives as Float64. Spec columns missing from the result stay
// null.
TEST(Reports, OnlyTheFixedColumnsOfTheResult)
{
    DataTable result;
    result.addColumns({{"TUTAR", FieldType::Float64}, {"SATICIADI", FieldType::String, 50},
                       {"EXTRA", FieldType::String, 10}, {"IDNO", FieldType::Int32}});
    result.appendRow({125.5, QStringLiteral("AYŞE"), QStringLiteral("x"), 7});
    const DataTable t = CopyIntoFixedColumns(result, ReceivedOrdersSpec());
    ASSERT_EQ(t.columnCount(), 17);
    EXPECT_EQ(t.indexOf(QStringLiteral("EXTRA")), -1);
    EXPECT_EQ(t.columns[0].name, QStringLiteral("SATICIADI"));
    EXPECT_EQ(t.text(0, QStringLiteral("SATICIADI")), QStringLiteral("AYŞE"));
    EXPECT_EQ(t.column(QStringLiteral("IDNO"))->type, FieldType::Float64);  // the fixed type, not the result's
    EXPECT_EQ(t.number(0, QStringLiteral("IDNO")), 7.0);
    EXPECT_EQ(t.number(0, QStringLiteral("TUTAR")), 125.5);
    EXPECT_TRUE(t.column(QStringLiteral("CARIADI"))->isNull(0));  // missing in the result: empty
    // An empty result still yields every one of the spec's 8 columns, with no rows.
    const DataTable stocks = CopyIntoFixedColumns(DataTable(), SoldStocksSpec());
    EXPECT_EQ(stocks.columnCount(), 8);
    EXPECT_EQ(stocks.rowCount(), 0u);
}
