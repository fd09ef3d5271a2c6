// The ordering path through the real windows against the real server (demo
// data): sign-in, the start-up batch's filter lists, a search, the stock
// dialog with its pictures, the basket with its totals, the carrier choice,
// the confirmation and the saved order, checked on the server afterwards.

#include "app/installorderingpath.h"
#include "app/mainwindow.h"
#include "app/tour/orderingtour.h"
#include "basket/basketlogic.h"
#include "basket/basketpage.h"
#include "basket/onaysip.h"
#include "basket/orderingpath.h"
#include "catalogue/asyncresim.h"
#include "catalogue/dialogfigures.h"
#include "catalogue/promotedpage.h"
#include "catalogue/searchtext.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stokayarinti.h"
#include "controls/badgetabstyle.h"
#include "controls/numberbox.h"
#include "controls/pagecontrol.h"
#include "controls/picturebox.h"
#include "controls/radiogroup.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "history/seccari.h"
#include "remote/application.h"
#include "remote/proxim.h"
#include "signin/girisform.h"
#include "tests/basket/orderingsteps.h"
#include "tests/support/realwindowmain.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/clientsettings.h"
#include "tests/support/uitestutil.h"
#include "util/money.h"
#include "util/processexit.h"


#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QToolButton>
#include <QTableView>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tarsel;
using namespace tarsel::test;

namespace {

const QString kMachine = QStringLiteral("TEST-ORDER-PC");
ServerProcess *g_server = nullptr;

// Runs one prepared statement on the "ordertest" connection that main hands to RunRealWindowTests,
// binding args positionally in order. A failed prepare or exec records a fatal failure and returns
// from this helper only, so the caller carries on.
void sql(const QString &statement, const QVariantList &args = {})
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("ordertest"));
    QSqlQuery q(db);
    // Fatal gtest assertions compile only in functions returning void, which is why sql returns
    // nothing.
    ASSERT_TRUE(q.prepare(statement));
    for (const QVariant &a : args) q.addBindValue(a);
    ASSERT_TRUE(q.exec());
}

// Leaves exactly one machines row for kMachine, whose sirano is copied from the users row whose
// adi equals user. If no user matches, INSERT ... SELECT inserts zero rows and exec still
// succeeds.
void registerMachine(const char *user)
{
    // The delete comes first so that each Window construction replaces the earlier row instead of
    // adding a second one for the same bilgisayar_id.
    sql(QStringLiteral("DELETE FROM machines WHERE bilgisayar_id = ?"), {kMachine});
    sql(QStringLiteral("INSERT INTO machines (bilgisayar_id, sirano) SELECT ?, sirano FROM users WHERE adi = ?"),
        {kMachine, QString::fromUtf8(user)});
}

// A connection of the test's own, to look at what the server holds: signed
// in as sales staff, who see every account.
std::unique_ptr<DSConnection> Direct()
{
    auto c = std::make_unique<DSConnection>();
    c->HostName = QStringLiteral("127.0.0.1");
    // The port is read from the running server process, so g_server must already be set by main's
    // runner before any test calls Direct.
    c->Port = QString::number(g_server->port());
    test::SignInAs(*c, QStringLiteral("SATIS"));
    return c;
}

// Opens a fresh connection on each call, so the rows are what the server stores at that moment for
// carino, not the window's own sepet copy.
DataTable ServerBasket(qint32 carino)
{
    auto c = Direct();
    TServerMethods1Client proxy(*c);
    return proxy.SepetVer2(carino);
}



// Sales staff choose the account in the customer console when they sign in.
void ChooseAccountInConsole(qint32 carino)
{
    // WhenModal registers the handler ahead of time. Tseccari opens during sign-in inside
    // Window::start, so callers must call this before w.start, as the SATIS tests do.
    WhenModal<Tseccari>([carino](Tseccari *c) {
        c->sBitBtn2->click();
        // Every row is scanned. If several rows carry the CARINO, the last one stays focused; if
        // none does, no row is focused by this loop.
        for (std::size_t r = 0; r < c->cariler().rowCount(); ++r)
            if (c->cariler().int32(r, "CARINO") == carino) c->cxGrid1->setFocusedSourceRow(int(r));
        // Queued, so the click is delivered from the event loop after this handler has returned,
        // rather than inside it.
        QMetaObject::invokeMethod(c->Button1, "click", Qt::QueuedConnection);
    });
}

// The constructor registers the machine and installs the ordering path; start then signs in,
// creates and shows the form. That order puts the machines row in place before sign-in.
struct Window {
    TForm1 form;
    // Filled from InstallOrderingPath(form); Window never deletes it, and the tests dereference it
    // without a null check.
    OrderingPath *path = nullptr;

    explicit Window(const char *user)
    {
        registerMachine(user);
        path = InstallOrderingPath(form);
    }
    // Returns false if FormCreate fails. Otherwise it returns whether startupBatchDone became true
    // within 30000 ms. The window size is the same for every test.
    bool start(const char *user)
    {
        SignInAs(user);
        if (!form.FormCreate()) return false;
        form.resize(1400, 820);
        form.show();
        form.activateWindow();
        return WaitFor([&] { return form.startupBatchDone(); }, 30000);
    }
};

}  // namespace

TEST(OrderingPath, DealerSearchesAddsAndSendsAnOrder)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    OrderingPath &p = *w.path;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    // The account read after sign-in; every server-side check below (ServerBasket,
    // OncekiSiparisler, FetchNewestOrder) uses it.
    const qint32 carino = f.sbilgi.CARINO();
    ASSERT_GT(carino, 0);

    // The start-up batch filled the two lists, " HEPSİ" first; the sub
    // category list holds " HEPSİ" alone.
    ASSERT_GT(f.comdepartman->count(), 1);
    EXPECT_EQ(f.comdepartman->itemText(0), kAllEntry);
    ASSERT_GT(f.comanagrup->count(), 1);
    EXPECT_EQ(f.comanagrup->itemText(0), kAllEntry);
    ASSERT_EQ(f.comaltgrup->count(), 1);
    EXPECT_EQ(f.comaltgrup->itemText(0), kAllEntry);
    EXPECT_TRUE(f.comdepartman->isEnabled());

    // The server's basket, taken before anything is added: row counts later are compared with it,
    // and its STOKNO values steer the choice of item.
    const DataTable before = ServerBasket(carino);
    std::set<qint32> inBasket;
    // Picking an item absent from this set makes the dialog add a new line (rowCount + 1) rather
    // than open an existing one.
    for (std::size_t r = 0; r < before.rowCount(); ++r) inBasket.insert(before.int32(r, "STOKNO"));

    // The search, typed as a user types it.
    f.araedit->setFocus();
    TypeText(f.araedit, QStringLiteral("fren balatası"));
    QTest::keyClick(f.araedit, Qt::Key_Return);
    // Both conditions must hold: the search has ended and the stock list holds at least one row.
    ASSERT_TRUE(WaitFor([&] { return !p.search->searching() && p.stockPage->stok.rowCount() > 0; }));
    const DataTable &stok = p.stockPage->stok;
    // The caption is the row count followed by "=Stok Listesi", e.g. 12 rows give "12=Stok
    // Listesi".
    EXPECT_EQ(f.sPageControl1->tabText(0), QString::number(stok.rowCount()) + "=Stok Listesi");
    EXPECT_TRUE(messages.texts.isEmpty());

    // An item that is not in the basket yet.
    int row = -1;
    // Takes the first row whose item is not in the basket, has K equal to 0 and RESIM equal to 1.
    // The loop stops as soon as row is set.
    for (std::size_t r = 0; r < stok.rowCount() && row < 0; ++r)
        if (!inBasket.count(stok.int32(r, "STOK_STOKNO")) && stok.int32(r, "K") == 0 && stok.int32(r, "RESIM") == 1)
            row = int(r);
    ASSERT_GE(row, 0);
    const qint32 stokno = stok.int32(std::size_t(row), "STOK_STOKNO");
    // The expected figures come from the same ComputeDialogFigures, with quantity 3. That 3 must
    // match the "3" typed into adet in the handler below.
    const DialogFigures expected =
        ComputeDialogFigures(stok.number(std::size_t(row), "FIYAT"), 3,
                             {stok.number(std::size_t(row), "IND1"), stok.number(std::size_t(row), "IND2"),
                              stok.number(std::size_t(row), "IND3"), stok.number(std::size_t(row), "IND4")},
                             stok.number(std::size_t(row), "KDV"));

    bool dialogSeen = false;
    // Registered before the double-click that opens the dialog; dialogSeen then proves the handler
    // ran.
    WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
        dialogSeen = true;
        EXPECT_EQ(d->windowTitle(), "Sepete Ekle");
        EXPECT_EQ(d->barkod->text(), stok.text(std::size_t(row), "BARKOD"));
        EXPECT_EQ(d->adi->text(), stok.text(std::size_t(row), "ADI"));
        EXPECT_TRUE(d->Image1->hasPicture());
        // Image1 is checked at once, but AsyncResim1 is given up to 10000 ms, since its picture
        // arrives later.
        EXPECT_TRUE(WaitFor([&] { return d->AsyncResim1->hasPicture(); }, 10000)) << "the web picture";
        EXPECT_EQ(d->adet->value(), 1);
        EXPECT_TRUE(d->birimfiyat->isReadOnly()) << "a dealer cannot change the price";
        d->adet->setFocus();
        // Selecting first makes the typed "3" replace the default 1, so the value becomes 3 rather
        // than 13.
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QStringLiteral("3"));
        EXPECT_DOUBLE_EQ(d->geneltutar->value(), expected.lineAmount);
        QTest::mouseClick(d->ParcaliTus1, Qt::LeftButton);
    });
    // Double-clicking the ADI cell of the chosen row opens the Tstokayarinti dialog handled above.
    DoubleClickRow(p.stockPage->cxGrid1, row, "ADI");
    ASSERT_TRUE(dialogSeen);

    // The basket tab: the new line, the totals over the selected lines.
    ClickTab(f.sPageControl1, f.ssepet);
    const DataTable &sepet = p.basket->sepet;
    // Exactly one row more than before, because the chosen item had no line yet.
    ASSERT_EQ(sepet.rowCount(), before.rowCount() + 1);
    EXPECT_EQ(f.sPageControl1->tabText(1), QString::number(sepet.rowCount()) + "=Sepet");
    EXPECT_EQ(f.Panel1->height(), 50);
    // The logo follows the lower header whole, in proportion, not cut.
    EXPECT_EQ(f.Image1->height(), 50);
    // Integer arithmetic: 421 * 50 / 100 is 21050 / 100, which is 210 after truncation.
    EXPECT_EQ(f.Image1->width(), 421 * 50 / 100);
    // Returns the index of the line holding stokno, or an empty optional when there is none.
    const std::optional<std::size_t> line = FindBasketLineOfItem(sepet, stokno);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(sepet.number(*line, "MIKTAR"), 3);
    EXPECT_EQ(sepet.int32(*line, "SEC"), 1);
    // T, D and V sum TUTAR, INDIRIMTUTAR and VERGITUTARI over the lines with SEC equal to 1,
    // rounding to two decimals after each addition.
    double T = 0, D = 0, V = 0;
    std::set<qint32> selected;
    for (std::size_t r = 0; r < sepet.rowCount(); ++r) {
        if (sepet.int32(r, "SEC") != 1) continue;
        selected.insert(sepet.int32(r, "SIRANO"));
        T = RoundTo2Decimals(T + sepet.number(r, "TUTAR"));
        D = RoundTo2Decimals(D + sepet.number(r, "INDIRIMTUTAR"));
        V = RoundTo2Decimals(V + sepet.number(r, "VERGITUTARI"));
    }
    // Needed so the later check, that the unselected line survives the send, has a line to look
    // at.
    ASSERT_LT(selected.size(), sepet.rowCount()) << "the demo basket keeps one line unselected";
    EXPECT_EQ(p.basket->aratoplaml->text(), FormatMoney(T));
    // The grand total is V + (T − D), each rounded. For example T 100.00, D 7.50 and V 18.50 give
    // 92.50 + 18.50 = 111.00.
    EXPECT_EQ(p.basket->geneltoplaml->text(), FormatMoney(RoundTo2Decimals(V + RoundTo2Decimals(T - D))));
    EXPECT_EQ(p.basket->teslimbox->itemIndex(), 1);

    // Carrier type, carrier, a note of two lines.
    QTest::mouseClick(p.basket->boxkargo->button(0), Qt::LeftButton);
    ASSERT_GT(p.basket->kargocombo->count(), 1);
    p.basket->kargocombo->setFocus();
    QTest::keyClick(p.basket->kargocombo, Qt::Key_Down);
    QTest::keyClick(p.basket->kargocombo, Qt::Key_Down);
    // After the two Down presses the index must be 1; its text is the carrier expected in the
    // summary and in KARGOADI.
    ASSERT_EQ(p.basket->kargocombo->currentIndex(), 1);
    const QString carrier = p.basket->kargocombo->currentText();
    p.basket->aciklamagir->setFocus();
    TypeText(p.basket->aciklamagir, QStringLiteral("Öğleden önce"));
    // Return inside the plain text edit inserts a line break, which gives the "Öğleden
    // önce\nteslim edin" checked on VERENINNOTU.
    QTest::keyClick(p.basket->aciklamagir, Qt::Key_Return);
    QTest::keyClicks(p.basket->aciklamagir, QStringLiteral("teslim edin"));

    int ordersBefore = 0;
    {
        auto c = Direct();
        TServerMethods1Client proxy(*c);
        // Counted on the server before sending; afterwards exactly one more order is expected.
        ordersBefore = int(proxy.OncekiSiparisler(carino).rowCount());
    }

    QString summary;
    WhenModal<TONAYSIP>([&](TONAYSIP *d) {
        // The summary is taken from Label2 before Button1 is clicked, with a queued click as in
        // the console handler.
        summary = d->Label2->text();
        QMetaObject::invokeMethod(d->Button1, "click", Qt::QueuedConnection);
    });
    // Read before sending, so the summary is compared with the total as it stood when the order
    // went out.
    const QString grandTotal = p.basket->geneltoplaml->text();
    QTest::mouseClick(p.basket->Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return messages.texts.contains(kOrderSentMessage); }));
    EXPECT_TRUE(summary.contains("Tutar    : " + grandTotal)) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Kargo    : " + carrier));

    // The basket was fetched again: only the unselected line is left; the note is empty.
    EXPECT_TRUE(p.basket->aciklamagir->toPlainText().isEmpty());
    // For example, 4 lines before + 1 added − 3 selected leaves 2.
    EXPECT_EQ(sepet.rowCount(), before.rowCount() + 1 - selected.size());
    // No line left in sepet may carry a SIRANO that was selected when the order was sent.
    for (std::size_t r = 0; r < sepet.rowCount(); ++r) EXPECT_FALSE(selected.count(sepet.int32(r, "SIRANO")));

    // The server holds one new order with exactly the selected lines.
    auto c = Direct();
    TServerMethods1Client proxy(*c);
    const NewestOrder newest = FetchNewestOrder(proxy, carino);
    const DataTable &orders = newest.orders;
    ASSERT_EQ(int(orders.rowCount()), ordersBefore + 1);
    // basketLines() must equal the SIRANO set of the selected lines: no line missing, no extra
    // one.
    EXPECT_EQ(newest.basketLines(), selected);
    // Only the row whose IDNO is the newest order's idno is checked. If no row matches, these two
    // checks never run.
    for (std::size_t r = 0; r < orders.rowCount(); ++r)
        if (orders.int32(r, "IDNO") == newest.idno) {
            EXPECT_EQ(orders.text(r, "VERENINNOTU"), "Öğleden önce\nteslim edin");
            EXPECT_EQ(orders.text(r, "KARGOADI"), carrier);
        }
    // Exactly one message in the whole test: the search, the dialog and the send raised no other.
    EXPECT_EQ(messages.texts, QStringList({kOrderSentMessage}));
}

TEST(OrderingPath, AnItemInTheBasketOpensItsLineAndTheTabsLoadWhenShown)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    OrderingPath &p = *w.path;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    const DataTable basket = ServerBasket(f.sbilgi.CARINO());
    ASSERT_GT(basket.rowCount(), 0u);

    // The campaign and new item tabs fetch their lists every time they are shown.
    int loads = 0;
    // Both pages feed one counter, so loads reaching 1, then 2, then 3 shows a fetch on each
    // showing, including the second showing of syeniler.
    QObject::connect(p.newItems, &PromotedItemsPage::loadFinished, [&] { ++loads; });
    QObject::connect(p.campaign, &PromotedItemsPage::loadFinished, [&] { ++loads; });
    ClickTab(f.sPageControl1, f.syeniler);
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }));
    // indexOf finds the syeniler tab wherever it sits; its caption is the row count followed by
    // "=Yeni Stoklar".
    EXPECT_EQ(f.sPageControl1->tabText(f.sPageControl1->indexOf(f.syeniler)),
              QString::number(p.newItems->table.rowCount()) + "=Yeni Stoklar");
    ClickTab(f.sPageControl1, f.skampanyali);
    ASSERT_TRUE(WaitFor([&] { return loads == 2; }));
    ClickTab(f.sPageControl1, f.syeniler);
    ASSERT_TRUE(WaitFor([&] { return loads == 3; }));
    ASSERT_GT(p.campaign->table.rowCount(), 0u);

    // A line of the basket found through the stock list opens for change.
    const QString code = basket.text(0, "BARKOD");
    ClickTab(f.sPageControl1, f.sstoklistesi);
    f.araedit->setText(code);
    QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !p.search->searching(); }));
    int row = -1;
    // Keeps the last row whose STOK_STOKNO is the basket line's STOKNO; -1 fails the assertion
    // below.
    for (std::size_t r = 0; r < p.stockPage->stok.rowCount(); ++r)
        if (p.stockPage->stok.int32(r, "STOK_STOKNO") == basket.int32(0, "STOKNO")) row = int(r);
    ASSERT_GE(row, 0);
    int quantity = 0;
    QString priceCaption;
    WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
        quantity = d->adet->value();
        priceCaption = d->Label2->text();
        QTest::mouseClick(d->ParcaliTus2, Qt::LeftButton);
    });
    p.stockPage->cxGrid1->setFocusedSourceRow(row);
    // S2 acts on the focused row, which is why the row is focused first, instead of
    // double-clicking it.
    f.S2->trigger();  // "Sepete Ekle"
    // The dialog opened with the line's stored MIKTAR, compared after conversion to int.
    EXPECT_EQ(quantity, int(basket.number(0, "MIKTAR")));
    EXPECT_EQ(priceCaption, "Fiyat:");
    EXPECT_EQ(ServerBasket(f.sbilgi.CARINO()).rowCount(), basket.rowCount()) << "Vazgeç sends nothing";
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(OrderingPath, SalesStaffChangeALineWithItsOwnRates)
{
    Window w("SATIS");
    TForm1 &f = w.form;
    OrderingPath &p = *w.path;
    MessageWatcher messages;
    // Registered before w.start because the console appears during sign-in.
    ChooseAccountInConsole(1201);
    ASSERT_TRUE(w.start("SATIS"));
    ASSERT_EQ(f.sbilgi.CARINO(), 1201);
    ClickTab(f.sPageControl1, f.ssepet);
    DataTable &sepet = p.basket->sepet;
    ASSERT_GT(sepet.rowCount(), 0u);
    const qint32 sirano = sepet.int32(0, "SIRANO");
    // The line's own rates, read before the dialog changes anything.
    const DiscountRates stored{sepet.number(0, "INDIRIMORANI1"), sepet.number(0, "INDIRIMORANI2"),
                               sepet.number(0, "INDIRIMORANI3"), sepet.number(0, "INDIRIMORANI4")};
    // A non-zero first rate lets the check after the change tell the stored rate apart from a zero
    // one.
    ASSERT_GT(stored[0], 0);

    WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
        EXPECT_FALSE(d->birimfiyat->isReadOnly());
        EXPECT_TRUE(d->GridPanel2->isVisible());
        d->birimfiyat->setFocus();
        d->birimfiyat->selectAll();
        QTest::keyClicks(d->birimfiyat, QStringLiteral("200"));
        d->edindirim[0]->setFocus();
        d->edindirim[0]->selectAll();
        // Although 20 is typed here, INDIRIMORANI1 on the server must still equal stored[0]
        // afterwards, as checked below.
        QTest::keyClicks(d->edindirim[0], QStringLiteral("20"));
        d->adet->setFocus();
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QStringLiteral("4"));
        QTest::keyClick(d->adet, Qt::Key_Return);  // Enter in the quantity: OK
    });
    // Opens the dialog for basket row 0, whose SIRANO was recorded above.
    DoubleClickRow(p.basket->cxGrid2, 0, "STOKADI");

    const DataTable after = ServerBasket(1201);
    // Found again by SIRANO in the freshly fetched rows, not by row index.
    const std::optional<std::size_t> line = FindBasketLine(after, sirano);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(after.number(*line, "MIKTAR"), 4);
    EXPECT_DOUBLE_EQ(after.number(*line, "BIRIMFIYAT"), 200);
    EXPECT_DOUBLE_EQ(after.number(*line, "INDIRIMORANI1"), stored[0]) << "the line's own rates were sent";
    EXPECT_DOUBLE_EQ(after.number(*line, "INDIRIMORANI2"), stored[1]);
    EXPECT_TRUE(messages.texts.isEmpty());
}

namespace {

// Types into a box of the dialog as a user does: all of its text replaced.
void Retype(QWidget *box, const QString &text)
{
    box->setFocus();
    // At most one of the two casts succeeds. For any other widget nothing is selected, and
    // Backspace removes a single character.
    if (auto *e = qobject_cast<QLineEdit *>(box)) e->selectAll();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(box)) s->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// What the dialog showed when "Sipariş ekle" was pressed.
struct Shown {
    // -1 means not read yet; the quantity loop later requires at least 1.
    double quantity = -1;
    QString discount, total;
    double totalValue = 0;
};

// The amounts of a line as the basket and the order detail carry them.
struct Stored {
    double quantity, amount, discount, tax;
    // net() is amount − discount and total() is net + tax, each rounded to two decimals, e.g.
    // 2294.70 − 172.10 = 2122.60.
    double net() const { return RoundTo2Decimals(amount - discount); }
    double total() const { return RoundTo2Decimals(net() + tax); }
};

// The discount column is passed in; both callers in this file pass "INDIRIMTUTAR".
Stored StoredLine(const DataTable &t, std::size_t row, const char *discountColumn)
{
    return {t.number(row, "MIKTAR"), t.number(row, "TUTAR"), t.number(row, discountColumn),
            t.number(row, "VERGITUTARI")};
}

}  // namespace

// 3 x 764,90 at 7,5 %: the dialog shows "İndirim" 172,10 (172.1025 before
// rounding); the basket line, the basket totals and the stored order carry
// the same discount, net and total. Then the quantity texts a user may type
// with separators: whatever the dialog figured is what the server stores.
TEST(OrderingPath, TheDialogTheBasketAndTheOrderAgreeToTheKurus)
{
    Window w("SATIS");
    TForm1 &f = w.form;
    OrderingPath &p = *w.path;
    MessageWatcher messages;
    ChooseAccountInConsole(1201);
    ASSERT_TRUE(w.start("SATIS"));
    ASSERT_EQ(f.sbilgi.CARINO(), 1201);
    // The typed "764,90" and "7,5" and the expected texts such as "172,10" all rest on a comma as
    // the decimal point.
    ASSERT_EQ(QLocale().decimalPoint(), QLatin1String(","));

    const DataTable before = ServerBasket(1201);
    std::set<qint32> inBasket;
    for (std::size_t r = 0; r < before.rowCount(); ++r) inBasket.insert(before.int32(r, "STOKNO"));
    f.araedit->setFocus();
    TypeText(f.araedit, QStringLiteral("fren balatası"));
    QTest::keyClick(f.araedit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !p.search->searching() && p.stockPage->stok.rowCount() > 0; }));
    const DataTable &stok = p.stockPage->stok;
    int row = -1;
    for (std::size_t r = 0; r < stok.rowCount() && row < 0; ++r)
        if (!inBasket.count(stok.int32(r, "STOK_STOKNO")) && stok.int32(r, "K") == 0 && stok.number(r, "KDV") == 20)
            row = int(r);
    ASSERT_GE(row, 0);
    const qint32 stokno = stok.int32(std::size_t(row), "STOK_STOKNO");

    Shown shown;
    auto readShown = [&](Tstokayarinti *d) {
        shown.quantity = d->quantityForOrder();
        // Both quantity readings must agree for each typed text.
        EXPECT_EQ(d->quantityForFigures(), shown.quantity);
        shown.discount = d->indtutar->text();
        shown.total = d->geneltutar->text();
        shown.totalValue = d->geneltutar->value();
    };
    WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
        Retype(d->birimfiyat, QStringLiteral("764,90"));
        Retype(d->edindirim[0], QStringLiteral("7,5"));
        // The other three rates are set to 0, so only the 7,5 rate applies: 2294.70 × 0.075 =
        // 172.1025.
        for (int i = 1; i < 4; ++i) Retype(d->edindirim[std::size_t(i)], QStringLiteral("0"));
        Retype(d->adet, QStringLiteral("3"));
        readShown(d);
        QTest::mouseClick(d->ParcaliTus1, Qt::LeftButton);
    });
    p.stockPage->cxGrid1->setFocusedSourceRow(row);
    f.S2->trigger();  // "Sepete Ekle"
    EXPECT_EQ(shown.quantity, 3);
    EXPECT_EQ(shown.discount, "172,10");
    EXPECT_EQ(shown.total, "2.547,12");  // 707,53 a unit, 849,04 with tax, x 3

    // The basket line on the server and in the basket tab.
    ClickTab(f.sPageControl1, f.ssepet);
    const DataTable &sepet = p.basket->sepet;
    std::optional<std::size_t> line = FindBasketLineOfItem(sepet, stokno);
    ASSERT_TRUE(line);
    const Stored b = StoredLine(sepet, *line, "INDIRIMTUTAR");
    // 3 × 764.90 = 2294.70.
    EXPECT_DOUBLE_EQ(b.amount, 2294.70);
    EXPECT_DOUBLE_EQ(b.discount, 172.10);
    EXPECT_DOUBLE_EQ(b.net(), 2122.60);
    // 2122.60 + 424.52 tax (20 % of 2122.60) = 2547.12, the dialog's value.
    EXPECT_DOUBLE_EQ(b.total(), shown.totalValue);
    const qint32 sirano = sepet.int32(*line, "SIRANO");

    // Only this line selected: the basket's totals are the dialog's figures.
    for (std::size_t r = 0; r < sepet.rowCount(); ++r) {
        // Only lines whose SEC differs from the wanted value are changed: 1 for this line, 0 for
        // the others, each through a fresh direct connection.
        if (sepet.int32(r, "SEC") != (r == *line ? 1 : 0)) {
            auto c = Direct();
            TServerMethods1Client proxy(*c);
            proxy.SepetSecimGuncelle(sepet.int32(r, "SIRANO"), r == *line ? 1 : 0);
        }
    }
    ClickTab(f.sPageControl1, f.sstoklistesi);
    // The basket tab is shown again, and the wait below holds until the page's sepet shows this
    // line as the only selected one.
    ClickTab(f.sPageControl1, f.ssepet);
    ASSERT_TRUE(WaitFor([&] {
        // Looked up again by SIRANO, since sepet's rows are filled anew.
        const auto l = FindBasketLine(sepet, sirano);
        if (!l) return false;
        for (std::size_t r = 0; r < sepet.rowCount(); ++r)
            if (sepet.int32(r, "SEC") != (r == *l ? 1 : 0)) return false;
        return true;
    }));
    // Sums over the single selected line only: 2.294,70, then 172,10 off, 2.122,60 net.
    EXPECT_EQ(p.basket->aratoplaml->text(), "2.294,70");
    EXPECT_EQ(p.basket->indiriml->text(), shown.discount);
    EXPECT_EQ(p.basket->nettutarl->text(), "2.122,60");
    EXPECT_EQ(p.basket->geneltoplaml->text(), shown.total);

    // The stored order carries the same amounts.
    ASSERT_NO_FATAL_FAILURE(SendTheBasket(p, messages));
    {
        auto c = Direct();
        TServerMethods1Client proxy(*c);
        const DataTable lines = FetchNewestOrder(proxy, 1201).lines;
        // One detail line, since only one basket line was selected.
        ASSERT_EQ(lines.rowCount(), 1u);
        const Stored o = StoredLine(lines, 0, "INDIRIMTUTAR");
        EXPECT_DOUBLE_EQ(o.quantity, 3);
        EXPECT_DOUBLE_EQ(o.amount, b.amount);
        EXPECT_DOUBLE_EQ(o.discount, 172.10);
        EXPECT_DOUBLE_EQ(lines.number(0, "NETTUTAR"), 2122.60);
        EXPECT_DOUBLE_EQ(o.total(), shown.totalValue);
    }

    // The quantity texts, typed into the dialog of a basket line: the line
    // stored is the quantity and the total the dialog showed.
    const qint32 other = sepet.int32(0, "SIRANO");
    // Typed with both separators and with none. The test only requires that the stored quantity
    // and total equal what the dialog showed, and that the quantity is at least 1.
    for (const char *typed : {"1.000", "2.5", "2,5", "1000"}) {
        SCOPED_TRACE(typed);
        const auto l = FindBasketLine(sepet, other);
        ASSERT_TRUE(l);
        WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
            Retype(d->adet, QString::fromUtf8(typed));
            readShown(d);
            QTest::keyClick(d->adet, Qt::Key_Return);
        });
        DoubleClickRow(p.basket->cxGrid2, int(*l), "STOKADI");
        const DataTable after = ServerBasket(1201);
        const auto s = FindBasketLine(after, other);
        ASSERT_TRUE(s);
        const Stored st = StoredLine(after, *s, "INDIRIMTUTAR");
        EXPECT_GE(shown.quantity, 1);
        EXPECT_DOUBLE_EQ(st.quantity, shown.quantity);
        EXPECT_DOUBLE_EQ(st.total(), shown.totalValue);
        // An empty discount text in the dialog counts as zero.
        EXPECT_EQ(FormatMoney(st.discount), shown.discount.isEmpty() ? FormatMoney(0) : shown.discount);
    }
    // The only message is the one from SendTheBasket; the four quantity changes raise none.
    EXPECT_EQ(messages.texts, QStringList({kOrderSentMessage}));
}

// Number of different colours in a sample grid of the picture.
int ColourCount(const QImage &image)
{
    QSet<QRgb> colours;
    const int stepX = qMax(1, image.width() / 60), stepY = qMax(1, image.height() / 60);
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The ordering screens of the screenshot tour. The pictures go to
// $TARSEL_ORDER_TOUR_DIR when it is set (to look at them), else to a
// temporary folder; each must be a real picture.
TEST(OrderingPath, ScreenshotTour)
{
    Window w("BAYI");
    QTemporaryDir temporary;
    QString dir = qEnvironmentVariable("TARSEL_ORDER_TOUR_DIR");
    // The temporary folder is removed when the test ends; TARSEL_ORDER_TOUR_DIR keeps the pictures
    // instead.
    if (dir.isEmpty()) dir = temporary.path();
    QDir().mkpath(dir);
    QStringList saved;
    OrderingTour tour(w.form, *w.path, [&](QWidget *window, const QString &name) {
        // Numbered from 01 in order of capture, e.g. the third is "03-stok-listesi-kisa.png".
        const QString file = QStringLiteral("%1/%2-%3.png").arg(dir).arg(saved.size() + 1, 2, 10, QLatin1Char('0')).arg(name);
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        saved << name;
    });
    bool finished = false, ok = false;
    QString why;
    // Started before w.start, so the tour is in place before sign-in and the form's creation.
    tour.start([&](bool success, const QString &reason) {
        finished = true;
        ok = success;
        why = reason;
    });
    ASSERT_TRUE(w.start("BAYI"));
    ASSERT_TRUE(WaitFor([&] { return finished; }, 240000));
    ASSERT_TRUE(ok) << why.toStdString();
    // The names must arrive in exactly this order.
    EXPECT_EQ(saved, QStringList({"stok-listesi-genis", "stok-listesi-dar", "stok-listesi-kisa", "stok-dialog", "sepet",
                                  "sepet-kargo", "siparis-onay", "yeni-stoklar",
                                  "kampanyali-stoklar"}));
    // Every .png in the folder is checked, including any already in TARSEL_ORDER_TOUR_DIR. At
    // least 8 sampled colours rules out a blank or single-colour grab.
    for (const QString &f : QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const QImage image(dir + QLatin1Char('/') + f);
        ASSERT_FALSE(image.isNull()) << f.toStdString();
        EXPECT_GE(ColourCount(image), 8) << f.toStdString();
    }
}

int main(int argc, char **argv)
{
    // "ordertest" is the connection name sql uses, and &g_server receives the server process that
    // Direct takes its port from.
    return RunRealWindowTests(argc, argv, kMachine, QStringLiteral("ordertest"), &g_server);
}
