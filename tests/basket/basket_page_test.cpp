// The basket tab against a stand-in server that records every call: the
// totals and their rows, the selection toggles (one call per line), the
// line commands, the delivery and carrier choice, the checks before
// sending, the confirmation and the order call, and the overdue warning.

#include "basket/basketpage.h"
#include "basket/onaysip.h"
#include "controls/radiogroup.h"
#include "grid/datagrid.h"
#include "grid/gridlayout.h"
#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "tests/support/standinserver.h"
#include "tests/support/uitestutil.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// One basket line as the tests describe it: its server key (sirano), its selection flag, and the
// amount, discount and tax that drive the page's totals. Barcode and name have defaults, so most
// tests leave them out.
struct LineSpec {
    int sirano;
    int sec;
    double tutar, indirim, vergi;
    const char *barkod = "1234";
    const char *stokadi = "FREN BALATASI";
};

// Builds a basket table with the twenty columns the page reads, in this order, one row per
// LineSpec. Every row shares the same quantity, unit prices and rates; only the listed fields
// vary.
DataTable BasketTable(const std::vector<LineSpec> &lines)
{
    DataTable t;
    const std::pair<const char *, FieldType> cols[] = {
        {"SEC", FieldType::Int32},           {"VERILISTARIHI", FieldType::DateTime},
        {"BARKOD", FieldType::String},       {"STOKADI", FieldType::String},
        {"MIKTAR", FieldType::Float64},      {"BIRIMFIYAT", FieldType::Float64},
        {"TUTAR", FieldType::Float64},       {"INDIRIMYAZI", FieldType::String},
        {"NETBIRIMFIYAT", FieldType::Float64}, {"NETTUTAR", FieldType::Float64},
        {"DURUM", FieldType::Int32},         {"SIRANO", FieldType::Int32},
        {"STOKNO", FieldType::Int32},        {"INDIRIMORANI1", FieldType::Float64},
        {"INDIRIMORANI2", FieldType::Float64}, {"INDIRIMORANI3", FieldType::Float64},
        {"INDIRIMORANI4", FieldType::Float64}, {"INDIRIMTUTAR", FieldType::Float64},
        {"KDV", FieldType::Float64},         {"VERGITUTARI", FieldType::Float64},
    };
    for (const auto &[n, type] : cols) t.addColumn(QLatin1String(n), type);
    // Row values follow the column order above: NETTUTAR is tutar minus indirim, STOKNO is 1000
    // plus the key, and the first two discount rates are 10 and 5, which the update test expects
    // back.
    for (const LineSpec &l : lines)
        t.appendRow({l.sec, 46000.5, QString::fromUtf8(l.barkod), QString::fromUtf8(l.stokadi), 2.0, 50.0, l.tutar,
                     QStringLiteral("10+5"), 45.0, l.tutar - l.indirim, 1, l.sirano, 1000 + l.sirano, 10.0, 5.0, 0.0,
                     0.0, l.indirim, 20.0, l.vergi});
    return t;
}

// Builds a key/name table. With warnings it adds a third UYARI column holding "uyarı" followed by
// the key, so key 22 yields "uyarı 22".
DataTable KeyName(const std::vector<std::pair<int, const char *>> &rows, bool warnings = false)
{
    DataTable t;
    t.addColumn(QStringLiteral("SIRANO"), FieldType::Int32);
    t.addColumn(QStringLiteral("ADI"), FieldType::String);
    if (warnings) t.addColumn(QStringLiteral("UYARI"), FieldType::String);
    for (const auto &[key, name] : rows) {
        if (warnings) t.appendRow({key, QString::fromUtf8(name), QStringLiteral("uyarı %1").arg(key)});
        else t.appendRow({key, QString::fromUtf8(name)});
    }
    return t;
}

// Totals used across the tests: amounts 100 + 50 + 25.55 = 175.55, discounts 10 + 0.55 = 10.55,
// net 165.00, taxes 16.20 + 9 + 4.5 = 29.70, grand total 165.00 + 29.70 = 194.70.
const std::vector<LineSpec> kThreeLines = {{1, 1, 100, 10, 16.20}, {2, 1, 50, 0, 9}, {3, 1, 25.55, 0.55, 4.5}};

// Starts a local server that answers each remote method the page calls and records the calls,
// points the connection at it, and shows a two-tab window whose second tab hosts the page.
class BasketStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Turkish locale makes the page print amounts with a decimal comma, as in "194,70".
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        setBasket(kThreeLines);
        // The basket answer reads the table under the mutex, so setBasket can replace it between
        // loads.
        server.on("SepetVer2", [this](const QJsonArray &) {
            std::lock_guard<std::mutex> lock(m);
            return StandInServer::TableAnswer(1, basket);
        });
        server.on("SepetSecimGuncelle", [](const QJsonArray &) { return StandInServer::NullAnswer(2); });
        server.on("TeslimVer", [this](const QJsonArray &) { return StandInServer::TableAnswer(0, deliveries); });
        server.on("KargoVer", [](const QJsonArray &) {
            return StandInServer::TableAnswer(0, KeyName({{1, "Alıcı Ödemeli Kargo"}, {2, "Gönderici Ödemeli Kargo"}}));
        });
        // The carrier list may only be requested for carrier type key 2. Its three carriers repeat
        // one name, with keys 21 and 23, so a test can check which key an order sends.
        server.on("KargolarVer", [](const QJsonArray &p) {
            EXPECT_EQ(p[0].toInt(), 2);
            return StandInServer::TableAnswer(
                1, KeyName({{21, "Anadolu Kargo"}, {22, "Marmara Ekspres"}, {23, "Anadolu Kargo"}}, true));
        });
        server.on("CariVadeGunGecmismiBul",
                  [](const QJsonArray &) { return StandInServer::TextAnswer(1, QStringLiteral("Vadesi geçmiş borç")); });
        server.on("SepetSatirSil", [](const QJsonArray &) { return StandInServer::IntAnswer(3, 1); });
        server.on("SepetHepsiniSil", [](const QJsonArray &) { return StandInServer::IntAnswer(1, 1); });
        server.on("SepetGuncelle2", [](const QJsonArray &) { return StandInServer::IntAnswer(14, 1); });
        // The order answer reads orderAnswer at call time, so a test can flip it to make the
        // server refuse an order.
        server.on("SiparisKaydet", [this](const QJsonArray &) { return StandInServer::BoolAnswer(7, orderAnswer); });
        server.start();
        bagc.HostName = QStringLiteral("127.0.0.1");
        bagc.Port = QString::number(server.port());
        // A short connect timeout keeps a failed connection from stalling a test.
        bagc.ConnectTimeoutMs = 300;
        sbilgi.setCARINO(1201);
        sbilgi.setSirano(9);
        sbilgi.setADI(QStringLiteral("BAYİ"));
        sbilgi.setCariAdi(QStringLiteral("ÖZ OTO"));
        // The first tab holds the search box, which the page gives the focus back to after
        // selecting all lines.
        auto *stockTab = new QWidget;
        searchBox = new QLineEdit(stockTab);
        tabs.addTab(stockTab, QStringLiteral("Stok Listesi"));
        basketTab = new QWidget;
        tabs.addTab(basketTab, QStringLiteral("Sepet"));
        page = new BasketPage(bagc, sbilgi, basketTab);
        // The page gets the tab widget and its own tab so it can write the line count into the tab
        // text, as in "3=Sepet".
        page->setTab(&tabs, basketTab);
        page->setSearchBox(searchBox);
        tabs.resize(1400, 800);
        tabs.show();
        tabs.activateWindow();
        // Key clicks and focus checks need an active window; without one, the focus assertions
        // would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tabs));
        tabs.setCurrentWidget(basketTab);
    }
    // Replaces the table the server returns; the page shows it only after its next LoadBasket.
    void setBasket(const std::vector<LineSpec> &lines)
    {
        std::lock_guard<std::mutex> lock(m);
        basket = BasketTable(lines);
    }
    // Counts the selection updates the server has recorded since the last clearCalls.
    int selectionCalls() const { return int(server.callsOf("SepetSecimGuncelle").size()); }

    std::mutex m;
    DataTable basket;
    // Two delivery types by default. Tests replace this table and reload the types to try one type
    // or none.
    DataTable deliveries = KeyName({{1, "Depodan Teslim"}, {2, "Adrese Teslim"}});
    bool orderAnswer = true;
    StandInServer server;
    DSConnection bagc;
    TSonucBilgisi sbilgi;
    QTabWidget tabs;
    QWidget *basketTab = nullptr;
    BasketPage *page = nullptr;
    QLineEdit *searchBox = nullptr;
};

}  // namespace

// On a 1366-pixel screen every line of the order date ("11.12.2026" and the
// time under it) fits its column whole, as do the other columns' texts.
TEST_F(BasketStandIn, TheOrderDateIsReadableAt1366Pixels)
{
    // A long barcode, a long name and a seven-digit amount are the widest texts the columns must
    // still show whole.
    setBasket({{1, 1, 1234567.89, 10.55, 29.7, "0986494525-BOSCH-UZUN", "ÖN FREN BALATASI TAKIMI DİSK SENSÖRLÜ UZUN"},
               {2, 1, 99.9, 0, 20, "1234", "FREN"}});
    tabs.resize(1366, 768);
    ASSERT_TRUE(page->LoadBasket());
    QTest::qWait(50);
    DataGrid *g = page->cxGrid2;
    // A 1366-pixel screen is a wide one: the basket's columns are fitted by
    // weight there (the test's own screen may be narrower).
    ASSERT_TRUE(IsWideWindow(1366));
    g->fitColumnsByWeight();
    QTableView *view = g->view();
    const QFontMetrics fm(view->font());
    for (const char *key : {"VERILISTARIHI", "MIKTAR", "TUTAR", "NETTUTAR", "BIRIMFIYAT"}) {
        const int c = g->columnIndex(QLatin1String(key));
        ASSERT_GE(c, 0) << key;
        const QString text = view->model()->index(0, c).data(Qt::DisplayRole).toString();
        ASSERT_FALSE(text.isEmpty()) << key;
        // Each text is split at spaces and line breaks, and every piece plus an 8-pixel margin
        // must fit the column. A date split over two lines passes; a clipped word fails.
        for (const QString &part : text.split(QRegularExpression(QStringLiteral("[ \\n]")), Qt::SkipEmptyParts))
            EXPECT_LE(fm.horizontalAdvance(part) + 8, view->columnWidth(c)) << key << ": " << part.toStdString();
    }
    const QString date = view->model()->index(0, g->columnIndex(QStringLiteral("VERILISTARIHI"))).data().toString();
    EXPECT_TRUE(date.contains(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}")))) << date.toStdString();
    // The header's total width may not exceed the visible area, or the grid would scroll sideways.
    EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width()) << "no sideways scrolling";
}

TEST_F(BasketStandIn, TotalsFollowTheSelectionOneCallPerToggle)
{
    ASSERT_TRUE(page->LoadBasket());
    EXPECT_EQ(tabs.tabText(1), "3=Sepet");
    // The grand total is amount minus discount plus tax over the selected lines: 175.55 - 10.55 +
    // 29.70 = 194.70.
    EXPECT_EQ(page->geneltoplaml->text(), "194,70");
    EXPECT_EQ(page->aratoplaml->text(), "175,55");
    EXPECT_EQ(page->indiriml->text(), "10,55");
    EXPECT_EQ(page->nettutarl->text(), "165,00");
    EXPECT_EQ(page->vergil->text(), "29,70");
    EXPECT_TRUE(page->indiriml->isVisibleTo(page));
    EXPECT_TRUE(page->vergil->isVisibleTo(page));
    EXPECT_EQ(page->sepet.column("MIKTAR")->displayFormat, QString()) << "quantities stay plain numbers";
    EXPECT_EQ(page->sepet.column("TUTAR")->displayFormat, "#,###,##0.00");

    // Unselecting row 1 (key 2) drops its amount 50 and tax 9, so the grand total falls from
    // 194,70 to 135,70.
    page->ToggleLineSelection(1);
    EXPECT_EQ(page->geneltoplaml->text(), "135,70");
    ASSERT_EQ(selectionCalls(), 1);
    // The single call carries the line's key and the new flag: key 2, value 0.
    EXPECT_EQ(server.callsOf("SepetSecimGuncelle")[0].params[0].toInt(), 2);
    EXPECT_EQ(server.callsOf("SepetSecimGuncelle")[0].params[1].toInt(), 0);
}

TEST_F(BasketStandIn, DiscountAndTaxRowsOnlyAboveOne)
{
    // The discount and tax rows are shown only when their total is above 1.00. Exactly 1.00 and
    // zero hide them, while 1.01 shows them. Discount and tax each follow the rule on their own.
    const struct {
        double indirim, vergi;
        bool shown;
    } cases[] = {{1.00, 1.00, false}, {1.01, 1.01, true}, {0, 0, false}};
    for (const auto &c : cases) {
        setBasket({{1, 1, 100, c.indirim, c.vergi}});
        ASSERT_TRUE(page->LoadBasket());
        EXPECT_EQ(page->indiriml->isVisibleTo(page), c.shown) << c.indirim;
        EXPECT_EQ(page->indirimCaption->isVisibleTo(page), c.shown) << c.indirim;
        EXPECT_EQ(page->vergil->isVisibleTo(page), c.shown) << c.vergi;
        EXPECT_EQ(page->vergiCaption->isVisibleTo(page), c.shown) << c.vergi;
    }
    // An empty basket still loads, showing zero lines in the tab text and a zero total.
    setBasket({});
    ASSERT_TRUE(page->LoadBasket());
    EXPECT_EQ(tabs.tabText(1), "0=Sepet");
    EXPECT_EQ(page->geneltoplaml->text(), "0,00");
}

TEST_F(BasketStandIn, SelectAllSendsOneCallPerLine)
{
    setBasket({{11, 0, 1, 0, 0}, {12, 0, 1, 0, 0}, {13, 1, 1, 0, 0}, {14, 0, 1, 0, 0}, {15, 0, 1, 0, 0}});
    ASSERT_TRUE(page->LoadBasket());
    QTest::mouseClick(page->Button4, Qt::LeftButton);
    auto calls = server.callsOf("SepetSecimGuncelle");
    ASSERT_EQ(calls.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[std::size_t(i)].params[0].toInt(), 11 + i);
        EXPECT_EQ(calls[std::size_t(i)].params[1].toInt(), 1);
    }
    // Five selected lines with an amount of 1 each give a subtotal of 5,00.
    EXPECT_EQ(page->aratoplaml->text(), "5,00");
    EXPECT_EQ(QApplication::focusWidget(), searchBox) << "the search box gets the focus";

    server.clearCalls();
    QTest::mouseClick(page->Button5, Qt::LeftButton);
    calls = server.callsOf("SepetSecimGuncelle");
    ASSERT_EQ(calls.size(), 5u);
    for (const auto &c : calls) EXPECT_EQ(c.params[1].toInt(), 0);
    EXPECT_EQ(page->aratoplaml->text(), "0,00");
}

TEST_F(BasketStandIn, ADoubleClickOnSecTogglesOnAnyOtherCellOpensTheLine)
{
    ASSERT_TRUE(page->LoadBasket());
    std::vector<std::pair<int, std::size_t>> opened;
    page->openEditLine = [&](qint32 sirano, std::size_t row) { opened.emplace_back(sirano, row); };
    QTableView *view = page->cxGrid2->view();
    const int secColumn = page->cxGrid2->columnIndex("SEC");
    const int nameColumn = page->cxGrid2->columnIndex("STOKADI");

    // The "Seç" cell, beside its check box.
    QRect cell = view->visualRect(view->model()->index(0, secColumn));
    // A click and then a double click beside the check box toggle the line once, from 1 to 0, and
    // open nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.top() + 3));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.top() + 3));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(selectionCalls(), 1);
    EXPECT_EQ(page->sepet.int32(0, "SEC"), 0);

    // On the name cell of row 1, a double click opens that line with its key 2 and sends no
    // selection call.
    cell = view->visualRect(view->model()->index(1, nameColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, 2);
    EXPECT_EQ(selectionCalls(), 1);

    // The check box itself: a click toggles, a double click toggles once.
    cell = view->visualRect(view->model()->index(2, secColumn));
    // A click on the centre of row 2's check box turns its flag from 1 to 0 with one more call,
    // two in all.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(page->sepet.int32(2, "SEC"), 0);
    EXPECT_EQ(selectionCalls(), 2);
}

TEST_F(BasketStandIn, RemovingALineAsksThenSendsItsDescription)
{
    setBasket({{41, 1, 10, 0, 0, "1234", "FREN BALATASI"}, {42, 1, 10, 0, 0, "99", "DİSK"}});
    ASSERT_TRUE(page->LoadBasket());
    // The focused row decides which line is removed: row 0, key 41.
    page->cxGrid2->setFocusedSourceRow(0);
    {
        MessageWatcher messages({QStringLiteral("Hayır")});
        // Answering "Hayır" to the question ends the removal with no server call.
        page->SatrSil1Click();
        EXPECT_EQ(messages.texts, QStringList({kDeleteLineQuestion}));
        EXPECT_TRUE(server.callsOf("SepetSatirSil").empty());
    }
    server.clearCalls();
    MessageWatcher messages({QStringLiteral("Evet")});
    page->SatrSil1Click();
    const auto calls = server.callsOf("SepetSatirSil");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params[0].toObject().value("fields").toObject().value("FCARINO").toInt(), 1201);
    EXPECT_EQ(calls[0].params[1].toInt(), 41);
    // The description sent is the barcode and the stock name joined by a hyphen.
    EXPECT_EQ(calls[0].params[2].toString(), "1234-FREN BALATASI");
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u) << "reloaded after the removal";
    EXPECT_EQ(messages.texts, QStringList({kDeleteLineQuestion, kLineDeletedMessage}));
    EXPECT_EQ(messages.titles.last(), "Bilgi");
}

TEST_F(BasketStandIn, EmptyingAnEmptyBasketAsksNothing)
{
    MessageWatcher messages({QStringLiteral("Evet")});
    // Before any load the page has no lines, so emptying asks nothing, just as after loading an
    // empty basket.
    page->HepsiniSil1Click();  // never loaded
    setBasket({});
    ASSERT_TRUE(page->LoadBasket());
    page->HepsiniSil1Click();
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_TRUE(server.callsOf("SepetHepsiniSil").empty());

    // With lines present the question is asked, the server empties the basket and the page reloads
    // it once.
    setBasket(kThreeLines);
    ASSERT_TRUE(page->LoadBasket());
    server.clearCalls();
    page->HepsiniSil1Click();
    EXPECT_EQ(messages.texts, QStringList({kEmptyBasketQuestion, kBasketEmptiedMessage}));
    EXPECT_EQ(server.callsOf("SepetHepsiniSil").size(), 1u);
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u);
}

TEST_F(BasketStandIn, AChangeSendsStokno0AndTheLinesOwnRates)
{
    ASSERT_TRUE(page->LoadBasket());
    server.clearCalls();
    // The quantity 4 and price 77.5 given here are sent as they are. The barcode, the tax rate 20
    // and the discount rates 10 and 5 come from the loaded line with key 2.
    page->UpdateBasketLine(2, 1, 4, 77.5);
    const auto calls = server.callsOf("SepetGuncelle2");
    ASSERT_EQ(calls.size(), 1u);
    const QJsonArray p = calls[0].params;
    EXPECT_EQ(p[1].toInt(), 1201);
    EXPECT_EQ(p[2].toInt(), 0) << "stokno";
    EXPECT_EQ(p[3].toString(), "1234");
    EXPECT_EQ(p[5].toDouble(), 4);
    EXPECT_EQ(p[6].toDouble(), 20);
    EXPECT_EQ(p[7].toDouble(), 77.5);
    EXPECT_EQ(p[8].toDouble(), 10) << "ind1 from the line";
    EXPECT_EQ(p[9].toInt(), 9) << "verenid";
    EXPECT_EQ(p[10].toInt(), 2) << "_sepetsirano";
    EXPECT_EQ(p[11].toDouble(), 5) << "ind2 from the line";
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u) << "reloaded after a change the server accepted";
}

TEST_F(BasketStandIn, TheChecksBeforeSendingInTheirOrder)
{
    MessageWatcher messages;
    page->ssepetShow();
    // The overdue warning is filled in from its own thread, so the test waits for the label
    // instead of reading it at once.
    ASSERT_TRUE(WaitFor([&] { return page->lbluyarbakiye->text() == "Vadesi geçmiş borç"; }))
        << "the warning arrives from its own thread";
    ASSERT_EQ(page->teslimbox->count(), 2);
    EXPECT_EQ(page->teslimbox->itemIndex(), 1) << "the second delivery type is preselected";
    EXPECT_FALSE(page->teslimbox->isVisibleTo(page));
    // No carrier type is preselected, which makes the carrier type check the first to fail.
    EXPECT_EQ(page->boxkargo->itemIndex(), -1);

    auto send = [&] {
        messages.texts.clear();
        QTest::mouseClick(page->Button1, Qt::LeftButton);
        return messages.texts;
    };
    EXPECT_EQ(send(), QStringList({kNoCarrierTypeMessage}));

    QTest::mouseClick(page->boxkargo->button(1), Qt::LeftButton);
    // Choosing carrier type key 2 loads three carriers behind a blank first entry, with none
    // current.
    ASSERT_EQ(page->kargocombo->count(), 4);
    EXPECT_EQ(page->kargocombo->itemText(0), " ");
    EXPECT_EQ(page->kargocombo->currentIndex(), -1);
    EXPECT_EQ(send(), QStringList({kNoCarrierMessage}));
    EXPECT_EQ(tabs.focusWidget(), page->kargocombo) << "the carrier list gets the focus";

    // A carrier shows its warning, the blank entry clears it.
    page->kargocombo->setCurrentIndex(2);
    // The warning follows the carrier's key: entry 2 is key 22, so its UYARI text "uyarı 22" is
    // shown.
    Q_EMIT page->kargocombo->activated(2);
    EXPECT_EQ(page->uyarikargo->text(), "uyarı 22");
    page->kargocombo->setCurrentIndex(0);
    Q_EMIT page->kargocombo->activated(0);
    EXPECT_EQ(page->uyarikargo->text(), QString());
    EXPECT_EQ(send(), QStringList({kNoCarrierMessage}));

    // No selected line comes first of all.
    for (std::size_t r = 0; r < page->sepet.rowCount(); ++r) page->sepet.column("SEC")->setInt32(r, 0);
    // With no line selected, the lines check fires ahead of the carrier checks that failed before.
    EXPECT_EQ(send(), QStringList({kNoLinesMessage}));

    // An empty delivery type list stops every send at the delivery check.
    deliveries = KeyName({});
    // Reloading with no delivery types leaves none to choose, so the delivery check stops the send
    // even with a line selected again.
    page->LoadDeliveryAndCarrierTypes();
    page->sepet.column("SEC")->setInt32(0, 1);
    EXPECT_EQ(send(), QStringList({kNoDeliveryMessage}));
    EXPECT_TRUE(server.callsOf("SiparisKaydet").empty());
}

TEST_F(BasketStandIn, EnterPressesGonderExceptInTheNote)
{
    MessageWatcher messages;
    page->ssepetShow();
    ASSERT_EQ(page->teslimbox->count(), 2);
    // Enter on the grid and on the carrier type list: the send checks run.
    for (QWidget *w : {static_cast<QWidget *>(page->cxGrid2->view()), static_cast<QWidget *>(page->boxkargo->button(0))}) {
        messages.texts.clear();
        w->setFocus();
        // Return on the grid or on a carrier type button runs the same checks as the send button.
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(messages.texts, QStringList({kNoCarrierTypeMessage})) << w->metaObject()->className();
    }
    // In the note, Enter is a line break.
    messages.texts.clear();
    page->aciklamagir->setPlainText(QStringLiteral("a"));
    page->aciklamagir->setFocus();
    page->aciklamagir->moveCursor(QTextCursor::End);
    // Return inside the note inserts a line break after "a" and runs no checks.
    QTest::keyClick(page->aciklamagir, Qt::Key_Return);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(page->aciklamagir->toPlainText(), "a\n");
}

TEST_F(BasketStandIn, ChoosingTheSameCarrierTypeAgainKeepsTheCarrier)
{
    page->ssepetShow();
    QTest::mouseClick(page->boxkargo->button(1), Qt::LeftButton);
    ASSERT_EQ(page->kargocombo->count(), 4);
    page->kargocombo->setCurrentIndex(2);
    Q_EMIT page->kargocombo->activated(2);
    const std::size_t loads = server.callsOf("KargolarVer").size();
    // Clicking the already chosen type again neither reloads the carriers nor clears the chosen
    // carrier or its warning.
    QTest::mouseClick(page->boxkargo->button(1), Qt::LeftButton);
    EXPECT_EQ(server.callsOf("KargolarVer").size(), loads) << "no reload";
    EXPECT_EQ(page->kargocombo->currentIndex(), 2);
    EXPECT_EQ(page->uyarikargo->text(), "uyarı 22");
}

TEST_F(BasketStandIn, ConfirmationThenTheOrderWithTheFirstOfTwoCarriers)
{
    MessageWatcher messages;
    ASSERT_TRUE(page->LoadBasket());
    deliveries = KeyName({{5, "Adrese Teslim"}});
    page->LoadDeliveryAndCarrierTypes();
    EXPECT_EQ(page->teslimbox->itemIndex(), 0) << "one delivery type: that one";
    // Carrier type index 1 is key 2 in the type table, which the order later sends.
    page->boxkargo->setItemIndex(1);
    page->boxkargoClick();
    page->kargocombo->setCurrentIndex(3);  // the second "Anadolu Kargo" (key 23)
    page->aciklamagir->setPlainText(QStringLiteral("ilk satır\nikinci satır"));

    // "Hayır" sends nothing and keeps the note.
    QString summary;
    // The dialog is handled as soon as it opens: its summary label is read, then Button2 refuses
    // the order.
    WhenModal<TONAYSIP>([&](TONAYSIP *d) {
        summary = d->Label2->text();
        d->Button2->click();
    });
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    EXPECT_TRUE(server.callsOf("SiparisKaydet").empty());
    EXPECT_EQ(page->aciklamagir->toPlainText(), "ilk satır\nikinci satır");
    // Summary lines end in CR LF, while the note keeps its own LF break. The amount shown is the
    // grand total, 194,70.
    EXPECT_EQ(summary, QStringLiteral("Kullanıcı: BAYİ\r\nCari     : ÖZ OTO\r\nTeslim   : Adrese Teslim\r\n"
                                      "Kargo    : Gönderici Ödemeli Kargo\r\nTutar    : 194,70\r\n"
                                      "Kargo    : Anadolu Kargo\r\nAçıklama : ilk satır\nikinci satır"));

    // "Evet": the order, then the basket again and an empty note.
    server.clearCalls();
    WhenModal<TONAYSIP>([](TONAYSIP *d) { QTest::mouseClick(d->Button1, Qt::LeftButton); });
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    const auto calls = server.callsOf("SiparisKaydet");
    ASSERT_EQ(calls.size(), 1u);
    const QJsonArray p = calls[0].params;
    EXPECT_EQ(p[1].toInt(), 1201);
    EXPECT_EQ(p[2].toInt(), 5) << "delivery key";
    EXPECT_EQ(p[3].toInt(), 2) << "carrier type key";
    EXPECT_EQ(p[4].toString(), "ilk satır\nikinci satır") << "the note with its line break";
    EXPECT_EQ(p[5].toInt(), 9);
    // Entry 3 holds key 23, yet key 21 is sent, the first of the two carriers sharing that name.
    EXPECT_EQ(p[6].toInt(), 21) << "two carriers with one name: the first";
    EXPECT_EQ(messages.texts, QStringList({kOrderSentMessage}));
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u);
    EXPECT_TRUE(page->aciklamagir->toPlainText().isEmpty());
    // After an accepted order only the note is cleared; the delivery and carrier choices remain.
    EXPECT_EQ(page->boxkargo->itemIndex(), 1) << "the choices stay until the tab is shown again";

    // A refused order keeps the note.
    orderAnswer = false;
    messages.texts.clear();
    messages.titles.clear();
    page->aciklamagir->setPlainText(QStringLiteral("not"));
    // With the server refusing, the error message appears under the title "Hata" and the note is
    // not cleared.
    WhenModal<TONAYSIP>([](TONAYSIP *d) { d->Button1->click(); });
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList({kOrderFailedMessage}));
    EXPECT_EQ(messages.titles, QStringList({"Hata"}));
    EXPECT_EQ(page->aciklamagir->toPlainText(), "not");
}

TEST_F(BasketStandIn, ExcelKaydetWritesTheBasketGrid)
{
    ASSERT_TRUE(page->LoadBasket());
    QTemporaryDir dir;
    const QString chosen = dir.path() + QStringLiteral("/sepet.xls");
    // The file dialog is answered with a name ending in .xls, while the written file is looked for
    // under the .xlsx name.
    WhenModal<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Excel Kaydet");
        ChooseFileAndAccept(d, chosen);
    });
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    const QFileInfo written(dir.path() + QStringLiteral("/sepet.xlsx"));
    EXPECT_TRUE(written.exists());
    EXPECT_GT(written.size(), 0);
}
