// Previous orders, outstanding balances, item order history, the two sales
// reports, the customer console search, the report PDFs and the badges,
// through the client proxy against a demo server. The expected figures are
// worked out here from other answers and from the database, never taken
// from the answer under test.

#include "tests/server/history_fixture.h"
#include "tests/support/qtcoreapp.h"

#include <QSet>

#include <functional>
#include <map>

#include <algorithm>
#include <set>

using namespace tarsel;
using namespace tarsel::test;

namespace {

const std::vector<int> kAccounts{1201, 1202, 1203};

const QStringList kStates{QStringLiteral("Alındı"),          QStringLiteral("Onaylandı"),
                          QStringLiteral("Görüldü"),         QStringLiteral("Parçalı Hazırlandı"),
                          QStringLiteral("Hazırlandı"),      QStringLiteral("Sevk Edildi")};

// Adds the column down every row, passing the running total through Cents after each addition
// rather than once at the end, so the expected totals are built in the same step-by-step way for
// every order. An empty table gives 0.
double RunningSum(const DataTable &t, const char *column)
{
    double sum = 0;
    for (std::size_t r = 0; r < t.rowCount(); ++r) sum = Cents(sum + t.number(r, QString::fromLatin1(column)));
    return sum;
}

// A column counts as present when indexOf gives a non-negative index; each missing name is
// reported on its own, tagged with the call that produced the table, so one run lists every absent
// column instead of stopping at the first.
void ExpectColumns(const DataTable &t, const QStringList &names, const char *what)
{
    for (const QString &n : names) EXPECT_GE(t.indexOf(n), 0) << what << " has no column " << n.toStdString();
}

// The fixture keeps one HistoryServer for the whole suite, made before the first test and deleted
// after the last; every test reaches it through the static pointer and opens its own clients
// against it.
class HistoryRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HistoryServer; }
    static void TearDownTestSuite()
    {
        // The pointer is reset after deletion so that nothing left over in the suite can reach a
        // freed server.
        delete server;
        server = nullptr;
    }
    static HistoryServer *server;

    // Every line of every order of an account, as the order detail gives them
    // to the account's user.
    static std::vector<DataTable> LinesOf(int carino, const DataTable &orders)
    {
        Client c(*server, UserOf(carino));
        std::vector<DataTable> out;
        // One detail call per order row, in list order, so the returned vector lines up index for
        // index with the rows of the orders table passed in.
        for (std::size_t r = 0; r < orders.rowCount(); ++r)
            out.push_back(c->SiparisAyrintisi2(carino, orders.int32(r, "IDNO")));
        return out;
    }
};
// Starts null; only SetUpTestSuite fills it, so a test run outside this suite would meet a null
// server.
HistoryServer *HistoryRead::server = nullptr;

// ---------------------------------------------------------------------------
// Previous orders and order detail

TEST_F(HistoryRead, PreviousOrdersAddUpFromTheirLinesAndCarryEveryState)
{
    for (int carino : kAccounts) {
        SCOPED_TRACE(carino);
        Client c(*server, UserOf(carino));
        // The list is fetched by the account's own user, so the checks below see what that
        // customer sees.
        const DataTable orders = c->OncekiSiparisler(carino);
        ExpectColumns(orders,
                      {"CARINO", "IDNO", "TARIH", "KUR", "KURTL", "VERENIDNO", "KARGO", "TESLIM", "VEREN", "CARIKOD",
                       "CARIADI", "VERGI", "NETTUTAR", "TUTAR", "DURUM", "KARGOADI", "VERENINNOTU", "ALANNOTU"},
                      "OncekiSiparisler");
        // At least six orders are required so that the account can hold every one of the six
        // states of kStates checked after the loop.
        ASSERT_GE(orders.rowCount(), 6u);
        QSet<QString> states, placers;
        // TARIH is a day count, so 1e9 lies above any real date; previous starts there so the
        // first row always passes the newest-first check, and newest and oldest start past either
        // end so the first row sets both.
        double previous = 1e9, newest = -1e9, oldest = 1e9;
        for (std::size_t r = 0; r < orders.rowCount(); ++r) {
            EXPECT_EQ(orders.int32(r, "CARINO"), carino);
            states.insert(orders.text(r, "DURUM"));
            placers.insert(orders.text(r, "VEREN"));
            const double when = orders.number(r, "TARIH");
            EXPECT_LE(when, previous) << "orders come newest first";
            previous = when;
            newest = std::max(newest, when);
            oldest = std::min(oldest, when);

            const int idno = orders.int32(r, "IDNO");
            const DataTable lines = c->SiparisAyrintisi2(carino, idno);
            ASSERT_GT(lines.rowCount(), 0u) << "order " << idno;
            // The header figures are rebuilt from the lines: TUTAR is the sum of line TUTAR,
            // NETTUTAR is that sum less the summed INDIRIMTUTAR, and VERGI is the summed
            // VERGITUTARI. For example, lines of 100.00 and 50.00 with discounts of 10.00 and 0
            // give TUTAR 150.00 and NETTUTAR 140.00.
            const double gross = RunningSum(lines, "TUTAR");
            const double discount = RunningSum(lines, "INDIRIMTUTAR");
            EXPECT_NEAR(orders.number(r, "TUTAR"), gross, 0.001) << "order " << idno;
            EXPECT_NEAR(orders.number(r, "NETTUTAR"), Cents(gross - discount), 0.001) << "order " << idno;
            EXPECT_NEAR(orders.number(r, "VERGI"), RunningSum(lines, "VERGITUTARI"), 0.001) << "order " << idno;
            for (std::size_t l = 0; l < lines.rowCount(); ++l) {
                EXPECT_EQ(lines.int32(l, "IDNO"), idno);
                EXPECT_EQ(lines.int32(l, "CARINO"), carino);
                const double ordered = lines.number(l, "MIKTAR"), delivered = lines.number(l, "TESLIMEDILEN"),
                             open = lines.number(l, "KALAN");
                EXPECT_GT(ordered, 0);
                EXPECT_GE(delivered, 0);
                EXPECT_GE(open, 0);
                // Every demo line must split its MIKTAR exactly into TESLIMEDILEN plus KALAN; the
                // balance test below relies on KALAN being the open part of that split.
                EXPECT_NEAR(delivered + open, ordered, 1e-9) << "demo lines keep ordered = delivered + open";
                // Line TUTAR is quantity times BIRIMFIYAT, rounded through Cents, and line
                // NETTUTAR is that less INDIRIMTUTAR, so the header sums above rest on line
                // figures that are themselves checked.
                EXPECT_NEAR(lines.number(l, "TUTAR"), Cents(ordered * lines.number(l, "BIRIMFIYAT")), 0.001);
                EXPECT_NEAR(lines.number(l, "NETTUTAR"),
                            Cents(lines.number(l, "TUTAR") - lines.number(l, "INDIRIMTUTAR")), 0.001);
            }

            // The footer tells the same story as the list.
            TSiparisDipAyrinti *dip = c->SiparisAytintisiDip(0, idno);
            // Account 0 is passed here, yet the footer is still expected to match this account's
            // order field by field.
            ASSERT_NE(dip, nullptr);
            EXPECT_EQ(dip->Durumu(), orders.text(r, "DURUM"));
            EXPECT_EQ(dip->Veren(), orders.text(r, "VEREN"));
            EXPECT_EQ(dip->Kargo(), orders.text(r, "KARGOADI"));
            EXPECT_EQ(dip->KargoCinsi(), orders.text(r, "KARGO"));
            EXPECT_EQ(dip->TeslimCinsi(), orders.text(r, "TESLIM"));
            EXPECT_EQ(dip->SizinMesaj(), orders.text(r, "VERENINNOTU"));
            EXPECT_EQ(dip->BizimMesaj(), orders.text(r, "ALANNOTU"));
        }
        for (const QString &s : kStates) EXPECT_TRUE(states.contains(s)) << s.toStdString();
        // The two distinct VEREN values show the list is not filtered down to the orders of the
        // asking user alone.
        EXPECT_GE(placers.size(), 2) << "orders placed by different users";
        // TARIH is in days, so a gap above 90 between the newest and oldest order means the demo
        // orders span roughly three months or more.
        EXPECT_GT(newest - oldest, 90.0) << "orders spread over months";
    }
}

TEST_F(HistoryRead, OrderLinesCarryTheColumnsTheDetailAndBalanceGridsRead)
{
    Client c(*server, UserOf(1201));
    const DataTable orders = c->OncekiSiparisler(1201);
    ASSERT_GT(orders.rowCount(), 0u);
    const QStringList columns{
        "VERILISTARIHI", "BARKOD",        "FINISHKOD",    "OEMNO",      "STOKADI",       "MIKTAR",        "BIRIMFIYAT",
        "ILKFIYAT",      "TUTAR",         "INDIRIMYAZI",  "NETBIRIMFIYAT", "KDV",        "VERGITUTARI",   "NETTUTAR",
        "VEREN",         "TESLIMEDILEN",  "KALAN",        "ELDEKI",     "DURUM",         "ALINANSIPARIS", "VERILENSIPARIS",
        "SIRANO",        "SIPARISNO",     "CARINO",       "TARIH",      "AKTAR",         "STOKNO",        "STOKHAR_NO",
        "INDIRIMORANI1", "INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4", "INDIRIMTUTAR", "KUR",        "KURTL",
        "VERENIDNO",     "SAAT",          "TESLIM",       "TESLIMID",   "KARGO",         "KARGOID",       "ACIKLAMA",
        "IDNO",          "VERENSIRANO",   "CARIKOD",      "CARIADI",    "OEM1",          "OEM2",          "OEM3",
        "OEM4",          "STOK_STOKNO",   "URETICIKODU",  "DIGERADI",   "DPKOD",         "MARKA",         "MODEL",
        "ANAGRUP",       "OZELKOD",       "PKOD"};
    // The same column set is required of the order detail, the balance list and the item history
    // (item 0), so one grid can read any of the three tables.
    ExpectColumns(c->SiparisAyrintisi2(1201, orders.int32(0, "IDNO")), columns, "SiparisAyrintisi2");
    ExpectColumns(c->BakiyelerVer2(1201), columns, "BakiyelerVer2");
    ExpectColumns(c->TumSiparislerVer(1201, 0), columns, "TumSiparislerVer");

    // Stock figures come from the item itself.
    const DataTable lines = c->TumSiparislerVer(1201, 0);
    // At most the first ten lines are checked against the database; std::min keeps the loop inside
    // a shorter table.
    for (std::size_t r = 0; r < std::min<std::size_t>(lines.rowCount(), 10); ++r) {
        // Each checked line's STOK_STOKNO must name a row of the stock table; the assertion stops
        // the test when it does not, so the comparisons never read an empty query.
        QSqlQuery q = server->db().exec(
            QStringLiteral("SELECT durum, kalan, barkod FROM stock WHERE stokno = ?"), {lines.int32(r, "STOK_STOKNO")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(lines.int32(r, "DURUM"), q.value(0).toInt());
        EXPECT_DOUBLE_EQ(lines.number(r, "ELDEKI"), q.value(1).toDouble());
        EXPECT_EQ(lines.text(r, "BARKOD"), q.value(2).toString());
    }
}

// ---------------------------------------------------------------------------
// Outstanding balances and item history

TEST_F(HistoryRead, BalancesAreExactlyTheLinesWithAnOutstandingQuantity)
{
    for (int carino : kAccounts) {
        SCOPED_TRACE(carino);
        Client c(*server, UserOf(carino));
        const DataTable orders = c->OncekiSiparisler(carino);
        // The expected balance set is built from the order details: every line with a positive
        // KALAN, identified by its STOKHAR_NO. The lines that also have a positive TESLIMEDILEN
        // are counted to prove that partly delivered lines are covered too.
        std::set<int> expected;
        int partlyDelivered = 0;
        for (const DataTable &lines : LinesOf(carino, orders))
            for (std::size_t l = 0; l < lines.rowCount(); ++l)
                if (lines.number(l, "KALAN") > 0) {
                    expected.insert(lines.int32(l, "STOKHAR_NO"));
                    if (lines.number(l, "TESLIMEDILEN") > 0) ++partlyDelivered;
                }
        const DataTable balances = c->BakiyelerVer2(carino);
        std::set<int> got;
        for (std::size_t r = 0; r < balances.rowCount(); ++r) {
            got.insert(balances.int32(r, "STOKHAR_NO"));
            EXPECT_GT(balances.number(r, "KALAN"), 0);
            EXPECT_EQ(balances.int32(r, "CARINO"), carino);
        }
        // The comparison is made between sets of STOKHAR_NO, so the order of the balance rows does
        // not matter, while any missing or extra line fails.
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(got.empty()) << "every demo account has outstanding lines";
        EXPECT_GT(partlyDelivered, 0) << "some lines are delivered in part";
    }
}

TEST_F(HistoryRead, ItemHistoryListsTheAccountsLinesOfThatItem)
{
    Client c(*server, UserOf(1202));
    const DataTable orders = c->OncekiSiparisler(1202);
    std::map<int, int> linesPerItem;
    std::size_t all = 0;
    for (const DataTable &lines : LinesOf(1202, orders)) {
        all += lines.rowCount();
        // linesPerItem counts the account's lines for each STOK_STOKNO across all its orders; an
        // item ordered in three orders must then show three rows in its own history.
        for (std::size_t l = 0; l < lines.rowCount(); ++l) ++linesPerItem[lines.int32(l, "STOK_STOKNO")];
    }
    // Item 0 asks for the history of every item, so its row count must equal the total number of
    // detail lines over all orders.
    EXPECT_EQ(c->TumSiparislerVer(1202, 0).rowCount(), all);
    ASSERT_FALSE(linesPerItem.empty());
    for (const auto &[stokno, count] : linesPerItem) {
        const DataTable h = c->TumSiparislerVer(1202, stokno);
        ASSERT_EQ(h.rowCount(), std::size_t(count)) << "stokno " << stokno;
        for (std::size_t r = 0; r < h.rowCount(); ++r) EXPECT_EQ(h.int32(r, "STOK_STOKNO"), stokno);
    }
    // An item the account never ordered gives an empty list.
    const QVariant other = server->db().scalar(
        QStringLiteral("SELECT MIN(stokno) FROM stock WHERE stokno NOT IN (SELECT stokno FROM order_lines WHERE carino = ?)"),
        {1202});
    ASSERT_TRUE(other.isValid());
    EXPECT_EQ(c->TumSiparislerVer(1202, other.toInt()).rowCount(), 0u);
}

// ---------------------------------------------------------------------------
// Sales reports

TEST_F(HistoryRead, ReceivedOrdersReportGroupsEveryOrderOfTheRangeBySalesperson)
{
    // The report is asked for by a sales user, who is also the one reading every account's orders
    // to build the expected figures.
    const TSonucBilgisi sales = server->sales();
    Client c(*server, sales);
    const QDate today = QDate::currentDate();
    struct Range {
        int from, to;  // days ago
    };
    // The ranges are given in days before today: the last 60 and 200 days, a single day 19 days
    // back, and a window from 150 to 100 days back that ends before today.
    for (const Range range : {Range{60, 0}, Range{200, 0}, Range{19, 19}, Range{150, 100}}) {
        SCOPED_TRACE(std::to_string(range.from) + ".." + std::to_string(range.to));
        const QDate first = today.addDays(-range.from), last = today.addDays(-range.to);

        // Expected: the orders of every account dated on those days, with
        // their salesperson from the database.
        std::map<QString, std::pair<int, double>> groups;  // salesperson -> count, TUTAR
        std::set<int> ids;
        for (int carino : kAccounts) {
            const DataTable orders = c->OncekiSiparisler(carino);
            for (std::size_t r = 0; r < orders.rowCount(); ++r) {
                // Orders are selected by calendar day, both ends included, so the expected set
                // does not depend on the time of day an order was placed.
                const QDate day = DayOfOle(orders.number(r, "TARIH"));
                if (day < first || day > last) continue;
                const int idno = orders.int32(r, "IDNO");
                ids.insert(idno);
                // The salesperson comes straight from the database by joining the order to its
                // salesperson, not from the report under test. Both the count and the TUTAR sum
                // are grouped under that name.
                const QString who = server->db()
                                        .scalar(QStringLiteral("SELECT s.adi FROM orders o JOIN salespeople s "
                                                               "ON s.satici_no = o.satici_no WHERE o.idno = ?"),
                                                {idno})
                                        .toString();
                groups[who].first += 1;
                groups[who].second = Cents(groups[who].second + orders.number(r, "TUTAR"));
            }
        }

        // The request times sit inside the days rather than on midnight, 0.75 into the first day
        // and 0.1 into the last, so the report must compare by calendar day. An order at 08:00 on
        // the first day, at fraction 0.33, lies before first + 0.75 yet must still appear.
        const DataTable report = c->RaporAlinanSiparisler(CopyOf(sales), OleDay(first) + 0.75, OleDay(last) + 0.1);
        ExpectColumns(report,
                      {"SATICIADI", "IDNO", "CARINO", "TARIH", "KUR", "KURTL", "VERENIDNO", "KARGO", "TESLIM", "VEREN",
                       "CARIKOD", "CARIADI", "DURUM", "KARGOADI", "VERGI", "NETTUTAR", "TUTAR"},
                      "RaporAlinanSiparisler");
        std::set<int> got;
        std::map<QString, std::pair<int, double>> gotGroups;
        // An empty QString compares at or below any name, so the first row always passes the
        // ordering check.
        QString previous;
        for (std::size_t r = 0; r < report.rowCount(); ++r) {
            const QString who = report.text(r, "SATICIADI");
            EXPECT_LE(previous, who) << "rows come ordered by salesperson";
            previous = who;
            // IDNO is read as a number and cast to int here, whereas the orders list is read with
            // int32.
            got.insert(int(report.number(r, "IDNO")));
            gotGroups[who].first += 1;
            gotGroups[who].second = Cents(gotGroups[who].second + report.number(r, "TUTAR"));
        }
        EXPECT_EQ(got, ids);
        EXPECT_EQ(gotGroups, groups);
    }
}

// The manager user asks for this report and also reads each account's orders; the expected sums
// cover every line of the orders dated within the last 100 days, both ends included.
TEST_F(HistoryRead, SoldStocksReportSumsTheOrderedLinesPerItem)
{
    Client c(*server, kManagerUser);
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-100), last = today;
    struct Sum {
        double quantity = 0, net = 0, tax = 0, gross = 0;
    };
    std::map<QString, Sum> expected;  // by item code
    for (int carino : kAccounts) {
        const DataTable orders = c->OncekiSiparisler(carino);
        for (std::size_t r = 0; r < orders.rowCount(); ++r) {
            const QDate day = DayOfOle(orders.number(r, "TARIH"));
            if (day < first || day > last) continue;
            const DataTable lines = c->SiparisAyrintisi2(carino, orders.int32(r, "IDNO"));
            for (std::size_t l = 0; l < lines.rowCount(); ++l) {
                // Sums are keyed by BARKOD, so lines of the same item across different orders and
                // accounts fold into one expected row. For example, 2 and 3 pieces of one item
                // give a single row with MIKTAR 5.
                Sum &s = expected[lines.text(l, "BARKOD")];
                s.quantity += lines.number(l, "MIKTAR");
                s.net += lines.number(l, "NETTUTAR");
                s.tax += lines.number(l, "VERGITUTARI");
                s.gross += lines.number(l, "TUTAR");
            }
        }
    }
    ASSERT_FALSE(expected.empty());

    const DataTable report = c->RaporEnCokSatilanStoklar(CopyOf(server->manager()), OleDay(first), OleDay(last));
    ExpectColumns(report, {"BARKOD", "KOD", "ADI", "DEPARTMAN", "MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"},
                  "RaporEnCokSatilanStoklar");
    // The report must hold exactly one row per item sold in the range, no more and no fewer.
    ASSERT_EQ(report.rowCount(), expected.size());
    // 1e18 lies above any quantity, so the first row always passes the best-selling-first check;
    // equal quantities are allowed to follow one another.
    double previous = 1e18;
    for (std::size_t r = 0; r < report.rowCount(); ++r) {
        const QString code = report.text(r, "BARKOD");
        ASSERT_TRUE(expected.count(code)) << code.toStdString();
        const Sum &s = expected[code];
        EXPECT_DOUBLE_EQ(report.number(r, "MIKTAR"), s.quantity) << code.toStdString();
        // The expected money sums are plain totals that are never rounded, so a tolerance of half
        // a cent is allowed against the report's figures.
        EXPECT_NEAR(report.number(r, "NETTUTAR"), s.net, 0.005) << code.toStdString();
        EXPECT_NEAR(report.number(r, "TLVERGI"), s.tax, 0.005) << code.toStdString();
        EXPECT_NEAR(report.number(r, "TUTAR"), s.gross, 0.005) << code.toStdString();
        EXPECT_LE(report.number(r, "MIKTAR"), previous) << "best-selling first";
        previous = report.number(r, "MIKTAR");
    }
}

// Each case is run against both reports, and the failure text must contain the case's expected
// fragment. The two customer users are also checked for a forbidden status through
// ExpectForbidden.
TEST_F(HistoryRead, ReportsRefuseCustomersAndWrongDates)
{
    const double today = OleDay(QDate::currentDate());
    // Customer users may not ask for the reports at all (403).
    const struct {
        const char *what;
        TSonucBilgisi who;
        double t1, t2;
        std::string_view error;
    } cases[] = {
        {"dealer", server->dealer(), today - 30, today, kForbidden},
        {"dealer type 4", server->dealer4(), today - 30, today, kForbidden},
        {"first day after the last", server->sales(), today, today - 1, "bitiş tarihinden"},
        {"negative day", server->sales(), -5, today, "Geçersiz tarih"},
        {"past the calendar", server->sales(), today, 3e6, "Geçersiz tarih"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Client c(*server, k.who);
        const Failure received = FailureOf([&] { c->RaporAlinanSiparisler(CopyOf(k.who), k.t1, k.t2); });
        const Failure sold = FailureOf([&] { c->RaporEnCokSatilanStoklar(CopyOf(k.who), k.t1, k.t2); });
        EXPECT_NE(received.text.find(k.error), std::string::npos);
        EXPECT_NE(sold.text.find(k.error), std::string::npos);
        // Comparing a string_view with kForbidden compares the text, so only the two customer
        // cases take this branch.
        if (k.error == kForbidden) {
            ExpectForbidden(received);
            ExpectForbidden(sold);
        }
    }
    Client c(*server, kSalesUser);
    // A null session record is refused on its own, before any date check, even though the dates
    // given here are valid.
    EXPECT_NE(ErrorOf([&] { c->RaporAlinanSiparisler(nullptr, today, today); }).find("Oturum bilgisi"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Customer console

TEST_F(HistoryRead, CustomerSearchFindsAccountsByNameCodeOrNumber)
{
    const TSonucBilgisi sales = server->sales();
    Client c(*server, sales);
    const struct {
        const char *text;
        std::vector<int> accounts;
    } cases[] = {
        {"", {1201, 1202, 1203}},
        {"   ", {1201, 1202, 1203}},
        {"özkan", {1201}},
        {"OZKAN", {1201}},
        {"karadeniz", {1203}},          // stored KARADENİZ
        {"KARADENIZ OTO", {1203}},
        {"yilmaz otomotiv", {1202}},    // the client sends ı as i
        {"120.01.002", {1202}},
        {"120.01", {1201, 1202, 1203}},
        {"1203", {1203}},
        {"samsun", {1203}},             // city
        {"oto", {1201, 1202, 1203}},
        {"parça yok", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        const DataTable t = c->CariAra(CopyOf(sales), QString::fromUtf8(k.text));
        std::vector<int> got;
        for (std::size_t r = 0; r < t.rowCount(); ++r) got.push_back(t.int32(r, "CARINO"));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, k.accounts);
    }

    // The card columns of one account.
    const DataTable t = c->CariAra(CopyOf(sales), QStringLiteral("1203"));
    ASSERT_EQ(t.rowCount(), 1u);
    ExpectColumns(t,
                  {"CARINO", "CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "OZELKOD", "KOD1", "KOD5", "TEL1",
                   "TEL2", "ILCE", "IL", "GSM", "SEPET", "YETKILI", "INDIRIM", "VADE", "VADEKONTROLGUN",
                   "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO", "ADRES1", "ADRES2", "ANAGRUP", "ALTGRUP", "FAX1", "FAX2",
                   "EMAIL", "ALINDI", "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"},
                  "CariAra");
    EXPECT_EQ(t.text(0, "CARIKOD"), "120.01.003");
    EXPECT_EQ(t.text(0, "IL"), "Samsun");
    EXPECT_EQ(t.text(0, "YETKILI"), "Murat Demir");
    EXPECT_DOUBLE_EQ(t.number(0, "TLBAKIYE"), 1250.0);
    EXPECT_EQ(t.text(0, "DURUM"), "Alacaklı");
    EXPECT_EQ(t.int32(0, "VADE"), 30);
    EXPECT_DOUBLE_EQ(t.number(0, "INDIRIM"), 3.0);
    EXPECT_EQ(t.text(0, "SATICISI"), "Ayşe Çelik");

    // The search belongs to the customer console of sales staff: a customer
    // user gets no account, whatever they type.
    Client dealer4(*server, kDealer4User);
    // Empty text, a name and an account number are all refused, including the empty text that
    // gives a sales user every account.
    for (const char *text : {"", "yilmaz", "1201"}) {
        SCOPED_TRACE(text);
        ExpectForbidden(FailureOf([&] { dealer4->CariAra(CopyOf(server->dealer4()), QString::fromUtf8(text)); }));
    }
}

TEST_F(HistoryRead, ConsoleCountersMatchTheOrdersInTheDatabase)
{
    // Counters are read as the manager user, while the state lists and basket figures below are
    // read as a sales user.
    Client c(*server, kManagerUser), sales(*server, kSalesUser);
    std::map<int, int> perState;
    std::map<std::pair<int, int>, int> perAccountState;
    // The expected counts come from the orders table: one total per state number, and one per
    // account and state pair.
    QSqlQuery q = server->db().exec(QStringLiteral("SELECT carino, durum FROM orders"));
    while (q.next()) {
        ++perState[q.value(1).toInt()];
        ++perAccountState[{q.value(0).toInt(), q.value(1).toInt()}];
    }
    // The query is finished before the server is called, so the open result does not stay alive
    // alongside those calls.
    q.finish();

    TTusSonuclari *counts = c->TusSonuclariVer(CopyOf(server->manager()));
    ASSERT_NE(counts, nullptr);
    // perState is read with operator[], so a state with no orders gives 0, and the counter for
    // that state must then be 0 too.
    EXPECT_EQ(counts->Alindi(), perState[2]);
    EXPECT_EQ(counts->Onaylandi(), perState[3]);
    EXPECT_EQ(counts->Goruldu(), perState[4]);
    EXPECT_EQ(counts->ParcaliHazirlandi(), perState[5]);
    EXPECT_EQ(counts->Hazirlandi(), perState[6]);
    EXPECT_EQ(counts->SevkEdildi(), perState[7]);
    EXPECT_GT(counts->Alindi(), 0);

    // The counters belong to the customer console of sales staff: a customer
    // user gets none, not even those of their own account.
    Client dealer(*server, kDealerUser);
    ExpectForbidden(FailureOf([&] { dealer->TusSonuclariVer(CopyOf(server->dealer())); }));

    // Each state list holds the accounts with orders in that state, and the
    // per-account columns agree.
    const char *columnOf[] = {nullptr, nullptr, "ALINDI", "ONAYLANDI", "GORULDU", "PARCALIHAZIRLANDI", "HAZIRLANDI",
                              "SEVKEDILDI"};
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        const DataTable t = sales->CariSepetVer(CopyOf(server->sales()), n);
        std::set<int> got, expected;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            got.insert(t.int32(r, "CARINO"));
            // The extra parentheses keep the comma of the pair key from splitting the macro's
            // arguments. This operator[] also inserts zero entries for accounts with no orders in
            // state n, which is why the expected set below keeps only counts above zero.
            EXPECT_EQ(t.int32(r, columnOf[n]), (perAccountState[{t.int32(r, "CARINO"), n}]));
        }
        for (const auto &[key, count] : perAccountState)
            if (key.second == n && count > 0) expected.insert(key.first);
        EXPECT_EQ(got, expected);
    }

    // The basket list and count: accounts with basket lines.
    std::map<int, int> basket;
    // Basket lines are counted per account: the number of accounts holding any basket lines must
    // equal SepetSayisi, and each account's SEPET column must equal its own line count.
    QSqlQuery b = server->db().exec(QStringLiteral("SELECT carino, COUNT(*) FROM basket_lines GROUP BY carino"));
    while (b.next()) basket[b.value(0).toInt()] = b.value(1).toInt();
    b.finish();
    EXPECT_EQ(sales->SepetSayisi(CopyOf(server->sales())), int(basket.size()));
    const DataTable withBasket = sales->CariSepetVer(CopyOf(server->sales()), 1);
    ASSERT_EQ(withBasket.rowCount(), basket.size());
    for (std::size_t r = 0; r < withBasket.rowCount(); ++r)
        EXPECT_EQ(withBasket.int32(r, "SEPET"), basket[withBasket.int32(r, "CARINO")]);
}

// ---------------------------------------------------------------------------
// Report PDFs

TEST_F(HistoryRead, RaporGetirAnswersARealPdfForEveryReport)
{
    // The sales and manager session records are taken once, so the user numbers placed in the
    // cases below are the ones these two clients log in with.
    const TSonucBilgisi sales = server->sales(), manager = server->manager();
    Client asSales(*server, sales), asManager(*server, manager);
    const double today = OleDay(QDate::currentDate());
    const char *summary = "Cari Özeti", *receivables = "Cari Toplu Alacak Vadeleri",
               *salesTable = "Cari Alış Satış Tablosu";
    const struct {
        const char *what;
        int report, section, user, carino;
        const char *salesperson;
        double t1, t2;
        const char *title;
    } cases[] = {
        {"account summary", 6, 6, sales.Sirano(), 1201, "Ayşe Çelik", today, today, summary},
        {"account summary in the past", 6, 6, manager.Sirano(), 1203, "", today - 40, today - 40, summary},
        {"receivables of one user's accounts", 6, 6, sales.Sirano(), 0, "SATIS", today, today, receivables},
        {"receivables of every account", 6, 6, manager.Sirano(), 0, ".", today, today, receivables},
        {"receivables of a salesperson", 6, 0, manager.Sirano(), 0, "Mehmet Kaya", today, today, receivables},
        {"sales table of an account", 7, 7, manager.Sirano(), 1202, "Mehmet Kaya", today - 180, today, salesTable},
        {"sales table of every account", 7, 7, sales.Sirano(), 0, "", today - 365, today, salesTable},
    };
    // The document title as the PDF's information dictionary holds it (UTF-16BE).
    auto utf16 = [](const char *text) {
        QByteArray out;
        for (QChar ch : QString::fromUtf8(text)) {
            // Each UTF-16 unit is written high byte first. For example, 'C' (U+0043) becomes 0x00
            // 0x43 and 'Ö' (U+00D6) becomes 0x00 0xD6, so the title can be found as raw bytes in
            // the PDF.
            out.append(char(ch.unicode() >> 8));
            out.append(char(ch.unicode() & 0xff));
        }
        return out;
    };
    std::set<QByteArray> distinct;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        qint64 size = -1;
        // The case's user number chooses which client makes the request, so the number sent is
        // always that of the client's own session.
        Client &c = k.user == sales.Sirano() ? asSales : asManager;  // the asking user
        QIODevice *stream = c->RaporGetir(k.report, k.section, k.user, k.carino, QString::fromUtf8(k.salesperson),
                                          k.t1, k.t2, size);
        ASSERT_NE(stream, nullptr);
        const QByteArray pdf = stream->readAll();
        // The size reported through the out parameter must equal the number of bytes actually read
        // from the stream.
        EXPECT_EQ(size, pdf.size());
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_TRUE(pdf.contains("/Type /Page") || pdf.contains("/Type/Page"));
        EXPECT_GT(pdf.size(), 2000);
        EXPECT_TRUE(pdf.contains(utf16(k.title))) << "the report asked for";
        // Everything from the first "stream" keyword onward is kept, so two reports that shared
        // only their metadata would still count as different. The check below then needs every
        // case to yield content of its own.
        distinct.insert(pdf.mid(pdf.indexOf("stream")));  // the content, not the metadata
    }
    EXPECT_EQ(distinct.size(), std::size(cases)) << "each report is made from its own data";
}

TEST_F(HistoryRead, RaporGetirRefusesBadRequestsWithAClearText)
{
    Client asSales(*server, kSalesUser), asDealer(*server, kDealerUser);
    // The anonymous connection never logs in, so it is the one used for the no-user case that
    // expects a 401.
    auto anonymous = server->connect();
    TServerMethods1Client nobody(*anonymous);
    const int sales = server->sales().Sirano(), dealer = server->dealer().Sirano();
    const double today = OleDay(QDate::currentDate());
    // The asking user is the session's: nobody without one (401), and the
    // number sent must be the session's own (403).
    const struct {
        const char *what;
        // The member is a reference, so every case calls through one of the three proxies declared
        // above rather than a copy of it.
        TServerMethods1Client &via;
        int report, section, user, carino;
        const char *salesperson;
        double t1, t2;
        int status;
        std::string_view error;
    } cases[] = {
        {"unknown report", asSales.proxy, 5, 5, sales, 1201, "", today, today, 500, "Bilinmeyen rapor"},
        {"unknown section", asSales.proxy, 6, 3, sales, 1201, "", today, today, 500, "bölüm"},
        {"customer user", asDealer.proxy, 6, 6, dealer, 1201, "", today, today, 403, kForbidden},
        {"no user", nobody, 6, 6, 0, 1201, "", today, today, 401, "lütfen programı yeniden başlatıp giriş"},
        {"another user's number", asSales.proxy, 6, 6, 987654, 1201, "", today, today, 403, kForbidden},
        {"unknown account", asSales.proxy, 6, 6, sales, 99999, "", today, today, 500, "Cari hesap bulunamadı"},
        {"unknown salesperson", asSales.proxy, 6, 6, sales, 0, "KİMSE", today, today, 500, "Temsilci bulunamadı"},
        {"reversed range", asSales.proxy, 7, 7, sales, 1201, "", today, today - 3, 500, "bitiş tarihinden"},
        {"wrong date", asSales.proxy, 6, 6, sales, 1201, "", -1, -1, 500, "Geçersiz tarih"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        qint64 size = 0;
        const Failure f = FailureOf([&] {
            k.via.RaporGetir(k.report, k.section, k.user, k.carino, QString::fromUtf8(k.salesperson), k.t1, k.t2, size);
        });
        // Both the text fragment and the HTTP-style status must match, and the fragment is printed
        // alongside the full text when it is not found.
        EXPECT_NE(f.text.find(k.error), std::string::npos) << f.text;
        EXPECT_EQ(f.status, k.status) << f.text;
        if (k.error == kForbidden) ExpectForbidden(f);
    }
}

// ---------------------------------------------------------------------------
// Badges

TEST_F(HistoryRead, BadgesMatchTheListsTheTabsShow)
{
    const struct {
        TSonucBilgisi who;
        int carino;
    } cases[] = {{server->dealer(), 1201}, {server->dealer4(), 1202}, {server->sales(), 1203}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.carino);
        Client c(*server, k.who);
        auto record = WorkingFor(k.who, k.carino);
        // The badge row must give, in column order, the basket row count, the YenilerVer2 count,
        // the KampanyaliVer2 count for the user's customer type, AcilisReklamAdet, and the
        // balance.
        const DataTable badges = c->BalonGetir(CopyOf(*record));
        ASSERT_EQ(badges.rowCount(), 1u);
        ASSERT_GE(badges.columnCount(), 5);
        EXPECT_EQ(badges.value(0, 0).toInt(), int(c->SepetVer2(k.carino).rowCount()));
        EXPECT_EQ(badges.value(0, 1).toInt(), int(c->YenilerVer2(k.carino).rowCount()));
        EXPECT_EQ(badges.value(0, 2).toInt(), int(c->KampanyaliVer2(k.carino, k.who.MusteriTipi()).rowCount()));
        EXPECT_EQ(badges.value(0, 3).toInt(), c->AcilisReklamAdet());
        // The balance is where the account statement ends.
        const DataTable statement = c->CariEkstreVer(k.carino);
        ASSERT_GT(statement.rowCount(), 0u);
        // The balance is compared with BAKIYE in the last statement row to within half a cent.
        EXPECT_NEAR(badges.value(0, 4).toDouble(), statement.number(statement.rowCount() - 1, "BAKIYE"), 0.005);
    }
    Client c(*server, kDealerUser);
    // The dealer's own session record is used here, and the basket badge must be positive because
    // the demo data gives 1201 basket lines.
    EXPECT_GT(c->BalonGetir(CopyOf(server->dealer())).value(0, 0).toInt(), 0) << "the demo basket of 1201";
    // A dealer cannot read another account's badges.
    const Failure other = FailureOf([&] { c->BalonGetir(WorkingFor(server->dealer(), 1202)); });
    EXPECT_NE(other.text.find("yetkiniz yok"), std::string::npos);
    ExpectForbidden(other);
}

// ---------------------------------------------------------------------------
// Unknown keys

TEST_F(HistoryRead, UnknownOrWrongKeysGiveAClearError)
{
    // Sales staff, who may name any account and any order: the keys are what
    // is wrong here.
    Client c(*server, kSalesUser);
    // This reads the first order of 1202 and relies on that account having at least one order,
    // which the first test requires of every demo account.
    const int orderOf1202 = c->OncekiSiparisler(1202).int32(0, "IDNO");
    const struct {
        const char *what;
        std::function<void()> call;
        const char *error;
    } cases[] = {
        {"order detail, unknown order", [&] { c->SiparisAyrintisi2(1201, 987654); }, "Sipariş bulunamadı"},
        {"order detail, other account", [&] { c->SiparisAyrintisi2(1201, orderOf1202); }, "bu cari hesaba ait değil"},
        {"footer, unknown order", [&] { c->SiparisAytintisiDip(0, 987654); }, "Sipariş bulunamadı"},
        {"footer, other account", [&] { c->SiparisAytintisiDip(1201, orderOf1202); }, "bu cari hesaba ait değil"},
        {"previous orders, unknown account", [&] { c->OncekiSiparisler(99999); }, "Cari hesap bulunamadı"},
        {"balances, unknown account", [&] { c->BakiyelerVer2(99999); }, "Cari hesap bulunamadı"},
        {"item history, unknown item", [&] { c->TumSiparislerVer(1201, 99999999); }, "Stok bulunamadı"},
        {"item history, unknown account", [&] { c->TumSiparislerVer(99999, 0); }, "Cari hesap bulunamadı"},
        {"state list out of range", [&] { c->CariSepetVer(CopyOf(server->sales()), 8); }, "Geçersiz liste türü"},
        {"state list 0", [&] { c->CariSepetVer(CopyOf(server->sales()), 0); }, "Geçersiz liste türü"},
        {"search without a session", [&] { c->CariAra(nullptr, QStringLiteral("oto")); }, "Oturum bilgisi"},
        // A session record naming another user than the session's is a
        // forged one.
        {"counters of an unknown user",
         [&] {
             auto rec = CopyOf(server->sales());
             // Only the user number is changed on a copy of the real sales record, so the refusal
             // comes from the number not matching the session.
             rec->setSirano(987654);
             c->TusSonuclariVer(std::move(rec));
         },
         kForbidden.data()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const Failure f = FailureOf(k.call);
        EXPECT_NE(f.text.find(k.error), std::string::npos) << f.text;
        // k.error is a const char pointer; comparing it with the string_view kForbidden compares
        // the text, so only the forged-record case is checked for a forbidden status.
        if (k.error == kForbidden) ExpectForbidden(f);
    }
    // No account chosen yet: empty lists, not errors.
    EXPECT_EQ(c->OncekiSiparisler(0).rowCount(), 0u);
    EXPECT_EQ(c->BakiyelerVer2(0).rowCount(), 0u);
    EXPECT_EQ(c->TumSiparislerVer(0, 0).rowCount(), 0u);
}

}  // namespace
