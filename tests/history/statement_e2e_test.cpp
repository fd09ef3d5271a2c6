// The statement and the outstanding balances through the real windows
// against the real server (demo data): the statement tab with its running
// balance, an invoice and a card collection opened from it with the
// receipt PDF, the balances tab with a quantity change (and the range of
// its dialog), the release of the embedded window while its dialog is
// open, the console's balances of another account, and a price change by
// sales staff.

#include "app/installorderingpath.h"
#include "app/installstatement.h"
#include "app/mainwindow.h"
#include "controls/badgetabstyle.h"
#include "controls/numberbox.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "history/bakiyesiparisler.h"
#include "history/balancedialogs.h"
#include "history/documentfile.h"
#include "history/documentwindows.h"
#include "history/historylogic.h"
#include "history/seccari.h"
#include "history/statementpage.h"
#include "remote/application.h"
#include "remote/proxim.h"
#include "signin/girisform.h"
#include "tests/support/clientsettings.h"
#include "tests/support/realwindowmain.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/uitestutil.h"
#include "tests/support/urlrecorder.h"
#include "util/money.h"
#include "util/processexit.h"

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// The computer id that registerMachine writes into the machines table before each window starts;
// main also hands it to RunRealWindowTests.
const QString kMachine = QStringLiteral("TEST-STATEMENT-PC");
// Set by RunRealWindowTests through the address passed in main, so Direct can only be used once
// the tests are running under main.
ServerProcess *g_server = nullptr;

// Runs one prepared statement on the "statementtest" connection, binding args positionally in
// order. Because ASSERT_TRUE returns only from this void helper, a failed statement records a
// failure while the calling test carries on.
void sql(const QString &statement, const QVariantList &args = {})
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("statementtest"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(statement));
    for (const QVariant &a : args) q.addBindValue(a);
    ASSERT_TRUE(q.exec());
}

// Runs before every window so the signed-in user's client is on a known computer.
void registerMachine(const char *user)
{
    // Deleting first keeps repeated runs from leaving more than one row for this computer id.
    sql(QStringLiteral("DELETE FROM machines WHERE bilgisayar_id = ?"), {kMachine});
    // The INSERT ... SELECT copies the user's sirano by name. For a name with no user it inserts
    // nothing and the statement still succeeds.
    sql(QStringLiteral("INSERT INTO machines (bilgisayar_id, sirano) SELECT ?, sirano FROM users WHERE adi = ?"),
        {kMachine, QString::fromUtf8(user)});
}

// A connection of the test's own, signed in as sales staff (every account).
std::unique_ptr<DSConnection> Direct()
{
    // A second connection, separate from the window's, so what the server returns can be compared
    // with what the window shows.
    auto c = std::make_unique<DSConnection>();
    c->HostName = QStringLiteral("127.0.0.1");
    c->Port = QString::number(g_server->port());
    test::SignInAs(*c, QStringLiteral("SATIS"));
    return c;
}



// Order matters: the machine is registered and the ordering path and statement screens are
// installed on the form before start signs in and runs FormCreate.
struct Window {
    TForm1 form;
    StatementScreens *screens = nullptr;

    explicit Window(const char *user)
    {
        registerMachine(user);
        InstallOrderingPath(form);
        screens = InstallStatement(form);
    }
    // Returns false as soon as FormCreate fails. Otherwise it shows the form and waits up to 30
    // seconds for the start-up batch to finish.
    bool start(const char *user)
    {
        SignInAs(user);
        if (!form.FormCreate()) return false;
        form.resize(1300, 740);
        form.show();
        form.activateWindow();
        return WaitFor([&] { return form.startupBatchDone(); }, 30000);
    }
    // Null when the balances tab holds no embedded window, for example after the tab has been
    // hidden. Callers therefore assert on it before dereferencing.
    Tbakiyesiparisler *balances() const { return screens->benimbakiyesiparisler.data(); }
};

// The row of a balance line (its order-line number), -1 when it is gone.
int RowOfLine(const DataTable &t, qint32 stokharNo)
{
    // A linear scan that returns the first row whose STOKHAR_NO matches. Lines are found by number
    // because their row positions can change after a reload.
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        if (t.int32(r, "STOKHAR_NO") == stokharNo) return int(r);
    return -1;
}

}  // namespace

TEST(Statement, DealerSeesTheRunningBalanceAndOpensAnInvoiceAndACardReceipt)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    // Records every message box text. The test ends by requiring that none appeared.
    MessageWatcher messages;
    UrlRecorder opened;
    // Sends file URLs to the recorder's "open" slot, so the receipt PDF is recorded instead of
    // opened on the desktop. The handler is removed at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    ASSERT_TRUE(w.start("BAYI"));
    const qint32 carino = f.sbilgi.CARINO();

    StatementPage &page = *w.screens->statement;
    ClickTab(f.sPageControl1, f.sccariekstre);
    // The tab loads asynchronously, so the test waits until loading has ended and at least one row
    // has arrived.
    ASSERT_TRUE(WaitFor([&] { return !page.loading() && page.EKSTRE.rowCount() > 0; }));
    EXPECT_TRUE(f.H1->isEnabled());

    // Every movement of the server, in its order, with the balance rounded
    // at every row and its side.
    auto direct = Direct();
    // The server's own statement for the same account, fetched over the test's connection.
    DataTable server;
    {
        TServerMethods1Client proxy(*direct);
        server = proxy.CariEkstreVer(carino);
    }
    const DataTable &e = page.EKSTRE;
    ASSERT_EQ(e.rowCount(), server.rowCount());
    // Rounding at every row keeps the exact double comparison valid. For example, BORC 100 gives
    // 100 and side "B"; a following ALACAK 150 gives -50 and side "A"; a row landing on 0 gives "
    // ".
    double balance = 0;
    for (std::size_t r = 0; r < e.rowCount(); ++r) {
        ASSERT_EQ(e.int32(r, "IDNO"), server.int32(r, "IDNO"));
        balance = RoundTo2Decimals(balance + server.number(r, "BORC") - server.number(r, "ALACAK"));
        EXPECT_EQ(e.number(r, "BAKIYE"), balance) << r;
        EXPECT_EQ(e.text(r, "D"), balance > 0 ? "B" : balance < 0 ? "A" : " ") << r;
    }
    // Checks the grid's displayed text for the first row, not only the table value behind it.
    EXPECT_EQ(page.cxGrid5->model()->index(0, page.cxGrid5->columnIndex("BAKIYE")).data().toString(),
              FormatMoney(e.number(0, "BAKIYE")));

    // An invoice: its lines, header and totals as the server has them,
    // the window centred over the main window.
    int invoiceRow = -1, cardRow = -1, cashRow = -1;
    qint32 receipt = 0;
    {
        TServerMethods1Client proxy(*direct);
        // Finds the first invoice row, the first collection row that has a virtual POS sirano (the
        // card row), and the first collection row without one (the cash row). Once both collection
        // rows are found, later collections are skipped without asking the server.
        for (std::size_t r = 0; r < e.rowCount(); ++r) {
            const DocumentKind kind = DocumentKindOf(e.text(r, "TURADI"));
            if (kind == DocumentKind::Invoice && invoiceRow < 0) invoiceRow = int(r);
            if (kind != DocumentKind::Collection || (cardRow >= 0 && cashRow >= 0)) continue;
            const qint32 sirano = proxy.SanalposSiranoVer(e.int32(r, "IDNO"));
            if (sirano > 0 && cardRow < 0) {
                cardRow = int(r);
                receipt = sirano;
            }
            if (sirano <= 0 && cashRow < 0) cashRow = int(r);
        }
    }
    ASSERT_GE(invoiceRow, 0);
    ASSERT_GE(cardRow, 0);
    ASSERT_GE(cashRow, 0);
    // The invoice's footer totals as the server has them; exactly one summary row is expected.
    DataTable alt;
    {
        TServerMethods1Client proxy(*direct);
        alt = proxy.FaturaAltGetir(e.int32(std::size_t(invoiceRow), "IDNO"));
    }
    ASSERT_EQ(alt.rowCount(), 1u);
    bool invoiceSeen = false;
    // The handler runs inside the dialog's own event loop. Kapat is clicked through a queued call
    // so the click happens after the handler returns, which lets the dialog close and the
    // double-click below return.
    WhenModal<Tayrinti_fatura>([&](Tayrinti_fatura *d) {
        invoiceSeen = true;
        EXPECT_EQ(d->windowTitle(), "Evrak Ayrıntısı");
        EXPECT_GT(d->fatura.rowCount(), 0u);
        EXPECT_EQ(d->geneltoplaml->text(), FormatMoney(alt.number(0, "KDVDAHIL")));
        EXPECT_EQ(d->vergil->text(), FormatMoney(alt.number(0, "KDVTUTAR")));
        EXPECT_EQ(d->aratoplaml->text(), FormatMoney(alt.number(0, "TOPLAM")));
        EXPECT_EQ(d->_evrakno->text(), d->fatura.text(d->fatura.rowCount() - 1, "EVRAKNO"));
        EXPECT_FALSE(d->_evrakno->text().isEmpty());
        const QRect screen = f.screen()->availableGeometry();
        // The size comes from the screen's available geometry: 80 pixels narrower and 150 pixels
        // shorter. The horizontal centre may differ from the main window's by at most 2 pixels of
        // rounding.
        EXPECT_EQ(d->width(), screen.width() - 80);
        EXPECT_EQ(d->height(), screen.height() - 150);
        EXPECT_LE(std::abs(d->geometry().center().x() - f.frameGeometry().center().x()), 2);
        QMetaObject::invokeMethod(d->Kapat, "click", Qt::QueuedConnection);
    });
    // The dialog is modal, so by the time this returns the handler has already run.
    DoubleClickRow(page.cxGrid5, invoiceRow, "TURADI");
    EXPECT_TRUE(invoiceSeen);

    // A cash collection has no receipt: no "PDF Al".
    bool cashSeen = false;
    WhenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *d) {
        cashSeen = true;
        EXPECT_EQ(d->windowTitle(), "Evrak Ayrıntı");
        EXPECT_GT(d->TAH.rowCount(), 0u);
        EXPECT_FALSE(d->belgeyaz->isVisible());
        QMetaObject::invokeMethod(d->Kapat, "click", Qt::QueuedConnection);
    });
    // The row index is a source row of EKSTRE, so it stays correct even if the grid shows rows in
    // a different order.
    page.cxGrid5->setFocusedSourceRow(cashRow);
    f.H1->trigger();  // "Hareket İncele"
    EXPECT_TRUE(cashSeen);

    // A card collection: "PDF Al" writes the receipt and opens it; a stale
    // file of the same name goes first.
    const QString path = ReceiptFilePath(DocumentsFolderForFiles(), receipt);
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old receipt");
    }
    bool cardSeen = false;
    WhenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *d) {
        cardSeen = true;
        EXPECT_EQ(d->sirano, receipt);
        EXPECT_TRUE(d->belgeyaz->isVisible());
        // The click writes the receipt and opens it before Kapat is queued.
        QTest::mouseClick(d->belgeyaz, Qt::LeftButton);
        QMetaObject::invokeMethod(d->Kapat, "click", Qt::QueuedConnection);
    });
    page.cxGrid5->setFocusedSourceRow(cardRow);
    f.H1->trigger();
    EXPECT_TRUE(cardSeen);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    // Exactly one URL was opened, and it points at the receipt path.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile(), path);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(Balances, DealerChangesAnOutstandingQuantityWithinTheRange)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    // Answers the confirmation question with "Evet" and acknowledges the result with "Tamam".
    MessageWatcher messages({QStringLiteral("Evet"), QStringLiteral("Tamam")});
    ASSERT_TRUE(w.start("BAYI"));

    ClickTab(f.sPageControl1, f.sTabbakiyeler);
    ASSERT_TRUE(w.balances());
    Tbakiyesiparisler &b = *w.balances();
    ASSERT_GT(b.bakiyesepet.rowCount(), 0u);
    // A dealer sees neither the seller's stock nor the status column; no
    // price change, no "Kapat" in the tab.
    EXPECT_FALSE(b.cxGrid2->isColumnVisible("ELDEKI"));
    EXPECT_FALSE(b.cxGrid2->isColumnVisible("DURUM"));
    EXPECT_FALSE(b.cxGrid2->isColumnVisible("ILKFIYAT"));
    EXPECT_FALSE(b.F1->isVisible());
    EXPECT_FALSE(b.Button1->isVisible());
    // The footer total must equal the totals recomputed from the tab's own rows.
    EXPECT_EQ(b.geneltoplaml->text(), FormatOrderTotals(ComputeOrderTotals(b.bakiyesepet)).genel);
    EXPECT_FALSE(b._sipdurun->text().isEmpty()) << "the footer of the focused line's order";

    // The line is remembered by its number because the tab reloads after the change.
    const qint32 line = b.bakiyesepet.int32(0, "STOKHAR_NO");
    b.cxGrid2->setFocusedSourceRow(0);
    bool dialogSeen = false;
    WhenModal<Tbakiyedegistir>([&](Tbakiyedegistir *d) {
        dialogSeen = true;
        EXPECT_FALSE(d->elimizde->isVisible()) << "the seller's stock is not for dealers";
        EXPECT_FALSE(d->elimizdeCaption->isVisible());
        EXPECT_EQ(d->barkod->text(), b.bakiyesepet.text(0, "BARKOD"));
        // 50000 and Enter: brought into the range, the dialog stays open.
        d->adet->findChild<QLineEdit *>()->setText(QStringLiteral("50000"));
        QTest::keyClick(d->adet->findChild<QLineEdit *>(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        // 50000 comes back as 1000, which is this dialog's upper bound for the line.
        EXPECT_EQ(d->adet->value(), 1000);
        // Select all, type 3, then Enter, this time accepting the dialog.
        d->adet->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(d->adet->findChild<QLineEdit *>(), QStringLiteral("3"));
        QTest::keyClick(d->adet->findChild<QLineEdit *>(), Qt::Key_Return);
    });
    b.B2->trigger();
    ASSERT_TRUE(dialogSeen);
    // Exactly the question and the confirmation, in that order.
    EXPECT_EQ(messages.texts, QStringList({kChangeBalanceQuestion, kBalanceChanged}));

    // The reloaded line, and the server's.
    const int row = RowOfLine(b.bakiyesepet, line);
    ASSERT_GE(row, 0);
    EXPECT_EQ(b.bakiyesepet.number(std::size_t(row), "KALAN"), 3);
    auto direct = Direct();
    TServerMethods1Client proxy(*direct);
    const DataTable server = proxy.BakiyelerVer2(f.sbilgi.CARINO());
    const int serverRow = RowOfLine(server, line);
    ASSERT_GE(serverRow, 0);
    // The server's copy of the same line agrees with the reloaded tab.
    EXPECT_EQ(server.number(std::size_t(serverRow), "KALAN"), 3);

    // The tab hidden while the dialog is open: the dialog goes, then the
    // embedded window; nothing is sent.
    QPointer<Tbakiyesiparisler> embedded(&b);
    messages.answerNext({QStringLiteral("Evet")});
    bool hiddenWhileOpen = false;
    // Switching tabs from inside the dialog's loop, with 7 entered but not confirmed.
    WhenModal<Tbakiyedegistir>([&](Tbakiyedegistir *d) {
        d->adet->setValue(7);
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        hiddenWhileOpen = true;
    });
    embedded->B2->trigger();
    EXPECT_TRUE(hiddenWhileOpen);
    // The screens drop the embedded window at once; its deletion follows within two seconds.
    EXPECT_FALSE(w.balances());
    EXPECT_TRUE(WaitFor([&] { return embedded.isNull(); }, 2000));
    const DataTable after = proxy.BakiyelerVer2(f.sbilgi.CARINO());
    // Still 3, because the 7 was never sent.
    EXPECT_EQ(after.number(std::size_t(RowOfLine(after, line)), "KALAN"), 3);

    // Shown again: a new window, fetched again.
    ClickTab(f.sPageControl1, f.sTabbakiyeler);
    ASSERT_TRUE(w.balances());
    // The new window's rows match a fresh server read of the account.
    EXPECT_EQ(w.balances()->bakiyesepet.rowCount(), after.rowCount());
}

TEST(Balances, SalesStaffSeeAnAccountFromTheConsoleAndChangeAPrice)
{
    Window w("TEMSILCI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    bool consoleBalances = false;
    // Registered before start because the account-choosing window opens during start-up.
    WhenModal<Tseccari>([&](Tseccari *c) {
        c->sBitBtn2->click();
        int row = -1;
        for (std::size_t r = 0; r < c->cariler().rowCount(); ++r)
            if (c->cariler().int32(r, "CARINO") == 1201) row = int(r);
        ASSERT_GE(row, 0);
        c->cxGrid1->setFocusedSourceRow(row);
        // "Bakiyelerini Göster": the focused account, maximised.
        WhenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler *b) {
            consoleBalances = true;
            EXPECT_TRUE(b->windowState() & Qt::WindowMaximized);
            EXPECT_TRUE(b->cxGrid2->isColumnVisible("ELDEKI"));
            EXPECT_TRUE(b->cxGrid2->isColumnVisible("ALINANSIPARIS"));
            EXPECT_TRUE(b->Button1->isVisible());
            auto direct = Direct();
            TServerMethods1Client proxy(*direct);
            // The balances shown here are account 1201's, not the signed-in user's.
            EXPECT_EQ(b->bakiyesepet.rowCount(), proxy.BakiyelerVer2(1201).rowCount());
            QMetaObject::invokeMethod(b->Button1, "click", Qt::QueuedConnection);
        });
        EXPECT_TRUE(c->B1->isEnabled());
        c->B1->trigger();
        // Closes the console with 1201 chosen, so start continues with that account.
        QMetaObject::invokeMethod(c->Button1, "click", Qt::QueuedConnection);
    });
    ASSERT_TRUE(w.start("TEMSILCI"));
    EXPECT_TRUE(consoleBalances);
    ASSERT_EQ(f.sbilgi.CARINO(), 1201);

    ClickTab(f.sPageControl1, f.sTabbakiyeler);
    ASSERT_TRUE(w.balances());
    Tbakiyesiparisler &b = *w.balances();
    ASSERT_GT(b.bakiyesepet.rowCount(), 0u);
    EXPECT_TRUE(b.cxGrid2->isColumnVisible("ILKFIYAT"));
    EXPECT_TRUE(b.cxGrid2->isColumnVisible("DURUM"));
    EXPECT_TRUE(b.F1->isVisible());

    const qint32 line = b.bakiyesepet.int32(0, "STOKHAR_NO");
    // The line's own VAT rate, used below to predict the dialog's total.
    const double kdv = b.bakiyesepet.number(0, "KDV");
    b.cxGrid2->setFocusedSourceRow(0);
    bool dialogSeen = false;
    WhenModal<Tfiyatdegistir>([&](Tfiyatdegistir *d) {
        dialogSeen = true;
        // Focus, select all, then typing replaces the spin boxes' old values, just as a user
        // would.
        d->_fiyat->setFocus();
        d->_fiyat->selectAll();
        QTest::keyClicks(d->_fiyat, QStringLiteral("250"));
        d->_iskonto->setFocus();
        d->_iskonto->selectAll();
        QTest::keyClicks(d->_iskonto, QStringLiteral("10"));
        // 225 net, and with the line's own rate.
        EXPECT_EQ(d->LBLNET->text(), FormatMoneyTwoIntegerDigits(225));
        EXPECT_EQ(d->LABELKDV->text(), FormatMoneyTwoIntegerDigits(225 * (1 + kdv / 100)));
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    b.F1->trigger();
    ASSERT_TRUE(dialogSeen);
    // Only the success message, with no question before it.
    EXPECT_EQ(messages.texts, QStringList({kPriceChanged}));
    const int row = RowOfLine(b.bakiyesepet, line);
    ASSERT_GE(row, 0);
    // The reloaded line carries the new price and discount.
    EXPECT_EQ(b.bakiyesepet.number(std::size_t(row), "BIRIMFIYAT"), 250);
    EXPECT_EQ(b.bakiyesepet.number(std::size_t(row), "INDIRIMORANI1"), 10);

    // A refused change (a discount above 100 sent past the dialog is
    // refused by the server) says so and shows no success.
    messages.texts.clear();
    WhenModal<Tfiyatdegistir>([&](Tfiyatdegistir *d) {
        // Set directly, past the dialog's typing.
        d->_fiyat->setValue(-5);  // the server refuses a negative price
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    b.F1->trigger();
    EXPECT_EQ(messages.texts, QStringList({kPriceNotChanged}));
    // The line is looked up again through a fresh balances pointer, and the earlier price of 250
    // is still there.
    EXPECT_EQ(w.balances()->bakiyesepet.number(std::size_t(RowOfLine(w.balances()->bakiyesepet, line)), "BIRIMFIYAT"),
              250);
}

int main(int argc, char **argv)
{
    // Passes the computer id, the database connection name that sql uses, and the address that
    // receives the server process.
    return RunRealWindowTests(argc, argv, kMachine, QStringLiteral("statementtest"), &g_server);
}
