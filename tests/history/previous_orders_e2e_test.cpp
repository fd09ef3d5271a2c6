// The previous orders and what their menu opens, through the real windows
// against the real server (demo data): a dealer's order detail with the
// totals of the order it placed, the item order history from the stock list
// and for every item, and the sales staff's two reports; a report whose
// fetch fails says so and shows no rows.

#include "app/installorderingpath.h"
#include "app/installpreviousorders.h"
#include "app/mainwindow.h"
#include "basket/orderingpath.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stocksearch.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "history/ayrintisiparis.h"
#include "history/historycolumns.h"
#include "history/orderfooterpanel.h"
#include "history/previousorders.h"
#include "history/raporform.h"
#include "history/seccari.h"
#include "history/tumsiparisler.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "tests/support/realwindows.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/uitestutil.h"
#include "util/money.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// This machine name is registered for each window and passed to RunRealWindowTests in main.
const QString kMachine = QStringLiteral("TEST-ORDERS-PC");
// Set by the callback in main. OnServer reads its port, so it can be used only once main's
// callback has run.
ServerProcess *g_server = nullptr;

// A connection of the test's own, signed in as `user`, to look at what the
// server holds.
template <class F> auto OnServer(const char *user, F &&f)
{
    DSConnection c;
    c.HostName = QStringLiteral("127.0.0.1");
    c.Port = QString::number(g_server->port());
    SignInAs(c, QString::fromLatin1(user));
    using R = decltype(f(std::declval<TServerMethods1Client &>()));
    R result{};
    DirectCall(c, [&](TServerMethods1Client &p) { result = f(p); });
    return result;
}

struct Window {
    TForm1 form;
    OrderingPath *ordering = nullptr;
    PreviousOrdersScreen *orders = nullptr;

    // The machine is registered to the user before anything is installed. The ordering path goes
    // in first because InstallPreviousOrders is handed its pointer.
    explicit Window(const char *user)
    {
        RegisterMachineTo(QStringLiteral("orderstest"), kMachine, user);
        ordering = InstallOrderingPath(form);
        orders = InstallPreviousOrders(form, ordering);
    }
    // Fails if FormCreate fails. Otherwise it shows the window at 1366 × 740 and waits up to 30000
    // ms for the startup batch.
    bool start(const char *user)
    {
        SignInAs(user);
        if (!form.FormCreate()) return false;
        form.resize(1366, 740);
        form.show();
        form.activateWindow();
        return WaitFor([&] { return form.startupBatchDone(); }, 30000);
    }
};

}  // namespace

TEST(PreviousOrders, DealerSeesTheTotalsOfTheOrderItPlaced)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    const qint32 carino = f.sbilgi.CARINO();
    PreviousOrdersPage *page = w.orders->page;
    // Counts loadFinished signals, so each fetch of the list can be awaited as a number.
    int loads = 0;
    QObject::connect(page, &PreviousOrdersPage::loadFinished, [&] { ++loads; });

    // No focused order yet (the tab was never shown): nothing opens.
    f.S1->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The first showing of the tab starts the first load.
    ClickTab(f.sPageControl1, f.sonceki);
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }));
    const DataTable &orders = page->ONCEKILER;
    ASSERT_GT(orders.rowCount(), 6u);
    EXPECT_EQ(page->cxGrid3->columnWidth(QStringLiteral("VERENINNOTU")), kOrderNoteWidth);
    EXPECT_EQ(page->cxGrid3->columnWidth(QStringLiteral("ALANNOTU")), kOrderNoteWidth);

    // Order 6 as the server keeps it: what was placed.
    const int row = RowWhere(orders, [&](std::size_t r) { return orders.int32(r, "IDNO") == 6; });
    ASSERT_GE(row, 0);
    const double placedGrand = orders.number(std::size_t(row), "GENELTUTAR");
    const double placedTax = orders.number(std::size_t(row), "VERGI");
    const double placedNet = orders.number(std::size_t(row), "NETTUTAR");
    ASSERT_GT(placedGrand, 0);
    // The order's lines as the server holds them, fetched for the same account and order 6.
    const DataTable lines = OnServer("BAYI", [&](TServerMethods1Client &p) { return p.SiparisAyrintisi2(carino, 6); });
    ASSERT_GT(lines.rowCount(), 0u);
    // The order carries lines at a rate other than 18 %: a fixed rate would
    // miss the total it was placed for.
    bool otherRate = false;
    // The test needs at least one line whose KDV is not 18 for the totals check below to mean
    // anything.
    for (std::size_t r = 0; r < lines.rowCount(); ++r) otherRate |= lines.number(r, "KDV") != 18.0;
    ASSERT_TRUE(otherRate);
    // This guards the check below: net × 1.18 must format differently from the placed grand total,
    // so a window that applied a fixed 18 % would fail it.
    ASSERT_NE(FormatMoneyTwoIntegerDigits(RoundTo2Decimals(placedNet * 1.18)), FormatMoneyTwoIntegerDigits(placedGrand));

    bool seen = false;
    // The handler is registered before the double-click that opens the modal dialog. It inspects
    // and closes the dialog from inside that dialog's loop.
    WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis *d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Sipariş Ayrıntısı");
        EXPECT_EQ(d->sepet.rowCount(), lines.rowCount());
        // The grand total uses the two-integer-digit format, while tax and net use plain
        // FormatMoney, just as the order totals do.
        EXPECT_EQ(d->panel->geneltoplaml->text(), FormatMoneyTwoIntegerDigits(placedGrand));
        EXPECT_EQ(d->panel->vergil->text(), FormatMoney(placedTax));
        EXPECT_EQ(d->panel->nettutarl->text(), FormatMoney(placedNet));
        EXPECT_EQ(d->panel->_sipdurun->text(), orders.text(std::size_t(row), "DURUM"));
        EXPECT_EQ(d->panel->_veren->text(), orders.text(std::size_t(row), "VEREN"));
        EXPECT_EQ(d->panel->_kargo->text(), orders.text(std::size_t(row), "KARGOADI"));
        // The footer sums under "Miktar" and "Kalan Bakiye", the count under "Sipariş Tarihi".
        EXPECT_FALSE(d->cxGrid2->footerText(QStringLiteral("MIKTAR")).isEmpty());
        EXPECT_FALSE(d->cxGrid2->footerText(QStringLiteral("VERILISTARIHI")).isEmpty());
        // The size rule, centred over the main window.
        const QRect screen = d->screen()->availableGeometry();
        // The detail window is the available screen less 100 wide and 150 high, the same rule
        // DetailWindowGeometry applies.
        EXPECT_EQ(d->size(), QSize(screen.width() - 100, screen.height() - 150));
        EXPECT_LE(qAbs(d->geometry().center().x() - f.frameGeometry().center().x()), 2);
        QTest::mouseClick(d->panel->Button1, Qt::LeftButton);  // "Kapat"
    });
    // Double-clicking the order's TARIH cell opens the detail. seen shows that the handler really
    // ran.
    DoubleClickRow(page->cxGrid3, row, QStringLiteral("TARIH"));
    ASSERT_TRUE(seen);

    // An order with a seller's note shows it under the taker's note ("Siparişi İncele").
    const int noted = RowWhere(orders, [&](std::size_t r) { return orders.int32(r, "IDNO") == 2; });
    ASSERT_GE(noted, 0);
    QString takerMemo;
    WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis *d) {
        takerMemo = d->panel->_bizim->toPlainText();
        d->reject();
    });
    page->cxGrid3->setFocusedSourceRow(noted);
    f.S1->trigger();
    // The memo is the order's ALANNOTU followed by the separator block that TakerNoteText builds.
    EXPECT_EQ(takerMemo, orders.text(std::size_t(noted), "ALANNOTU") + "\n----------------------\nSatıcı Notu:\n" +
                             QStringLiteral("Müşteriye bilgi verildi."));

    // Showing the tab again fetches again.
    ClickTab(f.sPageControl1, f.sstoklistesi);
    ClickTab(f.sPageControl1, f.sonceki);
    ASSERT_TRUE(WaitFor([&] { return loads == 2; }));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    // The balances entry waits for its opener; once given, it opens it.
    EXPECT_FALSE(f.SipariBakiyeleriniz1->isEnabled());
    int balances = 0;
    w.orders->setBalancesOpener([&] { ++balances; });
    EXPECT_TRUE(f.SipariBakiyeleriniz1->isEnabled());
    f.SipariBakiyeleriniz1->trigger();
    EXPECT_EQ(balances, 1);
}

TEST(PreviousOrders, ItemOrderHistoryFromTheStockListAndForEveryItem)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    const qint32 carino = f.sbilgi.CARINO();
    // Every order of the dealer is fetched. The first row's barcode and stock number pick the item
    // the test follows.
    const DataTable all = OnServer("BAYI", [&](TServerMethods1Client &p) { return p.TumSiparislerVer(carino, 0); });
    ASSERT_GT(all.rowCount(), 0u);
    const QString code = all.text(0, "BARKOD");
    const qint32 stokno = all.int32(0, "STOK_STOKNO");

    // Without a focused stock row "Siparişleri Göster" does nothing.
    f.S3->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    f.araedit->setText(code);
    QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
    StockListPage *stock = w.ordering->stockPage;
    // The search must have finished and returned rows before a row can be chosen.
    ASSERT_TRUE(WaitFor([&] { return !w.ordering->search->searching() && stock->stok.rowCount() > 0; }));
    // The row is found by its stock number rather than assumed to be the first row.
    const int row = RowWhere(stock->stok, [&](std::size_t r) { return stock->stok.int32(r, "STOK_STOKNO") == stokno; });
    ASSERT_GE(row, 0);
    stock->cxGrid1->setFocusedSourceRow(row);
    bool seen = false;
    // Opened for one item, the history carries that stock number, and every row belongs to it.
    WhenModal<Ttumsiparisler>([&](Ttumsiparisler *d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Sipariş Hareketleri");
        EXPECT_EQ(d->stokno(), stokno);
        EXPECT_GT(d->bakiyesepet.rowCount(), 0u);
        for (std::size_t r = 0; r < d->bakiyesepet.rowCount(); ++r)
            EXPECT_EQ(d->bakiyesepet.int32(r, "STOK_STOKNO"), stokno);
        // A dealer sees neither the seller's stock nor the status picture.
        EXPECT_FALSE(d->cxGrid1->isColumnVisible(QStringLiteral("ELDEKI")));
        EXPECT_FALSE(d->cxGrid1->isColumnVisible(QStringLiteral("DURUM")));
        const QRect screen = d->screen()->availableGeometry();
        EXPECT_EQ(d->size(), QSize(screen.width() - 100, screen.height() - 150));
        QTest::mouseClick(d->Button1, Qt::LeftButton);  // "Kapat"
    });
    f.S3->trigger();  // "Siparişleri Göster"
    ASSERT_TRUE(seen);

    seen = false;
    // Opened for every item, the stock number is 0, and the rows match the server's full list.
    WhenModal<Ttumsiparisler>([&](Ttumsiparisler *d) {
        seen = true;
        EXPECT_EQ(d->stokno(), 0);
        EXPECT_EQ(d->bakiyesepet.rowCount(), all.rowCount());
        d->reject();
    });
    f.T1->trigger();  // "Tüm Siparişler"
    ASSERT_TRUE(seen);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

TEST(PreviousOrders, SalesStaffRunBothReportsForADateRange)
{
    Window w("SATIS");
    TForm1 &f = w.form;
    MessageWatcher messages;
    // Registered before start, this handler answers the customer chooser. It presses sBitBtn2,
    // focuses customer 1201 and queues the click on Button1, so the click runs only after the
    // handler returns, inside the dialog's own loop.
    WhenModal<Tseccari>([](Tseccari *c) {
        c->sBitBtn2->click();
        for (std::size_t r = 0; r < c->cariler().rowCount(); ++r)
            if (c->cariler().int32(r, "CARINO") == 1201) c->cxGrid1->setFocusedSourceRow(int(r));
        QMetaObject::invokeMethod(c->Button1, "click", Qt::QueuedConnection);
    });
    ASSERT_TRUE(w.start("SATIS"));
    // For the SATIS user the reports entry is both shown and usable.
    ASSERT_TRUE(f.R1->isVisible());
    ASSERT_TRUE(f.R1->isEnabled());

    // The two reports over the last 60 days.
    const QDate from = QDate::currentDate().addDays(-60), to = QDate::currentDate();
    bool seen = false;
    WhenModal<Traporform>([&](Traporform *d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Raporlar");
        // The reports window opens maximised, with both dates set to today.
        EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(d->tarih1->date(), QDate::currentDate());
        EXPECT_EQ(d->tarih2->date(), QDate::currentDate());
        d->tarih1->setDate(from);
        d->tarih2->setDate(to);
        QTest::mouseClick(d->Button1, Qt::LeftButton);  // "Göster" on "Alınan Siparişler"
        EXPECT_GT(d->siparis.rowCount(), 0u);
        for (std::size_t r = 0; r < d->siparis.rowCount(); ++r) {
            // TARIH is a day number counted from 30 December 1899, the same count as DayNumber. It
            // is turned back into a date to check it falls inside the range.
            const QDate day = QDate(1899, 12, 30).addDays(qint64(d->siparis.number(r, "TARIH")));
            EXPECT_GE(day, from);
            EXPECT_LE(day, to);
        }
        // The 17 columns are those of ReceivedOrdersSpec. Grouped with every group closed, the
        // view holds fewer rows than the data plus one.
        EXPECT_EQ(d->siparis.columnCount(), 17);
        EXPECT_TRUE(d->gridSiparis->isGrouped());
        // Every salesperson's group starts closed: captions and footers only.
        EXPECT_LT(d->gridSiparis->viewModel()->rowCount(), int(d->siparis.rowCount()) + 1);
        d->pages->setCurrentWidget(d->tabstok);
        QTest::mouseClick(d->Button1, Qt::LeftButton);  // "Göster" on "Satılan Stoklar"
        EXPECT_GT(d->stok.rowCount(), 0u);
        // The 8 columns are those of SoldStocksSpec. The first row is focused and the TUTAR footer
        // is filled.
        EXPECT_EQ(d->stok.columnCount(), 8);
        EXPECT_TRUE(d->gridStok->isVisible());
        EXPECT_EQ(d->gridStok->focusedSourceRow(), 0);
        EXPECT_FALSE(d->gridStok->footerText(QStringLiteral("TUTAR")).isEmpty());
        // A range without orders: the earlier rows are not shown as its answer.
        d->tarih1->setDate(QDate(2001, 1, 1));
        d->tarih2->setDate(QDate(2001, 1, 31));
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        EXPECT_EQ(d->stok.rowCount(), 0u);
        d->reject();
    });
    f.R1->trigger();  // "Raporlar"
    ASSERT_TRUE(seen);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

TEST(PreviousOrders, AListFetchThatFailsSaysSoOnceAndKeepsTheRowsItHad)
{
    TSonucBilgisi session;
    session.setCARINO(1201);
    DSConnection unreachable;
    unreachable.HostName = QStringLiteral("127.0.0.1");
    // Port 1 with a 200 ms connect timeout makes the fetch fail quickly.
    unreachable.Port = QStringLiteral("1");  // nothing listens there
    unreachable.ConnectTimeoutMs = 200;
    PreviousOrdersPage page(unreachable, session);
    page.resize(900, 400);
    page.show();
    // Rows of an earlier showing.
    page.cxGrid3->beginReload();
    page.ONCEKILER.addColumns({{"IDNO", FieldType::Int32}});
    page.ONCEKILER.appendRow({QVariant(41)});
    page.cxGrid3->endReload();
    MessageWatcher messages;
    int failures = 0, loads = 0;
    QObject::connect(&page, &PreviousOrdersPage::loadFinished, [&](bool failed) {
        ++loads;
        failures += failed;
    });
    // ShowTab starts the load and returns true, disabling the grid while it runs. A second call
    // during the load returns false.
    ASSERT_TRUE(page.ShowTab());
    EXPECT_FALSE(page.cxGrid3->isEnabled());
    EXPECT_FALSE(page.ShowTab()) << "no second load of the list while one runs";
    // The test waits up to 20 seconds for the one load to finish and its message to appear.
    ASSERT_TRUE(WaitFor([&] { return loads == 1 && !messages.texts.isEmpty(); }, 20000));
    EXPECT_EQ(failures, 1);
    // Exactly one connection-failure message appears. The grid is enabled again, and the earlier
    // row 41 is still in both the table and the view.
    EXPECT_EQ(messages.texts, QStringList({kConnectionFailedMessage}));
    EXPECT_TRUE(page.cxGrid3->isEnabled());
    ASSERT_EQ(page.ONCEKILER.rowCount(), 1u);
    EXPECT_EQ(page.ONCEKILER.int32(0, "IDNO"), 41);
    EXPECT_EQ(page.cxGrid3->viewModel()->rowCount(), 1);
}

TEST(PreviousOrders, AReportWhoseFetchFailsSaysSoAndShowsNoRows)
{
    TSonucBilgisi session;
    session.setMusteriTipi(1);
    auto unreachable = std::make_unique<DSConnection>();
    unreachable->HostName = QStringLiteral("127.0.0.1");
    unreachable->Port = QStringLiteral("1");  // nothing listens there
    unreachable->ConnectTimeoutMs = 200;
    Traporform reports(std::move(unreachable), session);
    // Rows of an earlier range.
    reports.stok.columns[0].appendString(QStringLiteral("ESKİ"));
    for (std::size_t c = 1; c < reports.stok.columns.size(); ++c) reports.stok.columns[c].appendNull();
    reports.pages->setCurrentWidget(reports.tabstok);
    MessageWatcher messages;
    // LoadSoldStocks returns false and shows one connection-failure message. Unlike the orders
    // list, the report empties its rows.
    EXPECT_FALSE(reports.LoadSoldStocks());
    EXPECT_EQ(messages.texts, QStringList({kConnectionFailedMessage}));
    EXPECT_EQ(reports.stok.rowCount(), 0u);
}

int main(int argc, char **argv)
{
    // The callback receives the started server and stores it in g_server for OnServer.
    return RunRealWindowTests(argc, argv, kMachine, QStringLiteral("orderstest"),
                              [](ServerProcess *server) { g_server = server; });
}
