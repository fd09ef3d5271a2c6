// The start-up, sign-in, self-update, request page, customer console and
// exit question through the real windows against the real server (demo
// data), with the settings file in a temporary home folder. Paths that end
// the program are intercepted through the EndProcess hook.

#include "app/mainwindow.h"
#include "catalogue/stocksearchbox.h"
#include "controls/badgetabstyle.h"
#include "controls/elidedlabel.h"
#include "controls/pagecontrol.h"
#include "controls/webpage/webpage.h"
#include "grid/datagrid.h"
#include "history/seccari.h"
#include "remote/application.h"
#include "remote/proxim.h"
#include "signin/accessrequestpage.h"
#include "signin/dosyaindir.h"
#include "signin/girisform.h"
#include "signin/signindecision.h"
#include "signin/signinsettings.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/clientsettings.h"
#include "tests/support/urlrecorder.h"
#include "util/deployment.h"
#include "util/processexit.h"


#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tarsel;
using tarsel::test::ServerProcess;

namespace {

// The computer identifier the demo server is started with as this client's own (see main), and the
// machines row each test registers for a user.
const QString kMachine = QStringLiteral("TEST-APP-PC");
// Set in main once the demo server has started and cleared after the run; the tests read its port.
ServerProcess *g_server = nullptr;
// Points at main's temporary home; every path built by homePath lies under it.
QTemporaryDir *g_home = nullptr;
// Every code passed to the end-process hook, in order; SetUp empties it, so a test sees only its
// own endings.
std::vector<int> g_endCodes;

QString homePath(const QString &rel) { return g_home->path() + QLatin1Char('/') + rel; }
// The settings file inside the private home. Tests check whether a sign-in wrote it and compare
// its exact bytes.
QString settingsFile() { return homePath(QStringLiteral(".config/tarselotomotiv/ayar.ini")); }

// Runs one prepared statement on the "apptest" connection to the server's database, binding args
// positionally. As with any gtest helper, a failed ASSERT returns only from this function, and the
// failure is recorded for the calling test.
void sql(const QString &statement, const QVariantList &args = {})
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("apptest"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString();
    for (const QVariant &a : args) q.addBindValue(a);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// Delete-then-insert leaves exactly one row for kMachine, linked to the named user's sirano. If no
// user has that name, the INSERT…SELECT adds nothing and the machine is unknown to the server.
void registerMachine(const char *user)
{
    sql(QStringLiteral("DELETE FROM machines WHERE bilgisayar_id = ?"), {kMachine});
    sql(QStringLiteral("INSERT INTO machines (bilgisayar_id, sirano) SELECT ?, sirano FROM users WHERE adi = ?"),
        {kMachine, QString::fromUtf8(user)});
}

// Queued, so the click is delivered on a later pass of the event loop, after the step or handler
// that asks for it has returned.
void clickLater(QAbstractButton *b) { QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection); }

// Returns the first child button whose text matches exactly, or null when none does.
QAbstractButton *buttonWithText(QWidget *w, const QString &text)
{
    for (auto *b : w->findChildren<QAbstractButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Waits (processing events) until `condition` holds; false at the time-out.
// (QtTest's QTRY macros report to QtTest, not to this test runner.)
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // QTest::qWaitFor keeps processing events while it polls, so timers, queued clicks and network
    // replies go on during the wait.
    return QTest::qWaitFor(condition, timeoutMs);
}

// Drives modal windows as they come: each step waits for a modal window of
// its type; message boxes that no step waits for are answered with their
// only/escape button and recorded.
class ModalScript : public QObject {
public:
    // The 20 ms timer drives tick. The script must exist before a blocking call such as FormCreate
    // opens its modal windows, because only the timer reaches them while that call waits.
    ModalScript()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(20);
    }
    // Appends a step that matches when the active modal widget casts to T. Steps are taken
    // strictly in order; returning *this lets calls chain.
    template <class T> ModalScript &then(std::function<void(T *)> f)
    {
        steps_.push_back({[](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                          [f](QWidget *w) { f(static_cast<T *>(w)); }});
        return *this;
    }
    // True once every step has been started.
    bool done() const { return next_ == steps_.size(); }
    // Stopping the timer keeps a finished script from also answering the message boxes meant for a
    // newer script.
    void stop() { timer_.stop(); }
    // Texts and titles of the message boxes answered automatically; steps may also append to
    // these.
    QStringList messages;
    QStringList titles;

private:
    struct Step {
        std::function<bool(QWidget *)> match;
        std::function<void(QWidget *)> run;
    };
    // Looks only at the visible active modal widget, and handles each widget once.
    void tick()
    {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible()) return;
        // handled_ holds QPointers, which become null when their widget is destroyed, so a new
        // window created at a freed address is not mistaken for one already handled.
        for (const QPointer<QWidget> &h : handled_)
            if (h == m) return;
        // Only the next step is tried. A modal widget that matches a later step is left alone
        // until the steps before it have run.
        if (next_ < steps_.size() && steps_[next_].match(m)) {
            handled_.push_back(m);
            // next_ advances before the step runs, so ticks that fire while run spins an event
            // loop, as in waitFor or a nested exec, can go on to the next step.
            Step s = steps_[next_++];
            s.run(m);
            return;
        }
        // A message box no step is waiting for is answered here and recorded. An expected box
        // therefore needs its own step before it appears, or it is closed here.
        if (auto *box = qobject_cast<QMessageBox *>(m)) {
            handled_.push_back(m);
            messages << box->text();
            titles << box->windowTitle();
            // The escape button is preferred; otherwise the first button. For a box with one
            // button, that button is pressed either way.
            QAbstractButton *b = box->escapeButton();
            if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
            clickLater(b);
        }
    }
    // Fires every 20 ms from construction until stop() or destruction.
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<QPointer<QWidget>> handled_;
};

// The sign-in step: types as a person would (small letters become capitals)
// and presses "Giriş".
std::function<void(Tgirisform *)> typeAndSignIn(const QString &name, const QString &password, bool remember = true,
                                                QPointer<Tgirisform> *keep = nullptr)
{
    return [=](Tgirisform *g) {
        if (keep) *keep = g;
        // Both fields are cleared first because the window may open with remembered values from
        // the settings file.
        g->adi->clear();
        g->sifre->clear();
        // The name is typed in small letters; the field is expected to turn it into capitals
        // (checked in EnterInEmptyFieldsWarnsAndKeepsTheFocus).
        QTest::keyClicks(g->adi, name.toLower());
        QTest::keyClicks(g->sifre, password);
        g->benihatirla->setChecked(remember);
        clickLater(g->Button1);
    };
}

// Every test starts with no recorded endings, no pending end request, no settings file, and
// kMachine registered to BAYI. Tests needing another user re-register.
class AppWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_endCodes.clear();
        // Also cleared in TearDown, so an end request left by one test never reaches the next.
        ClearEndProcessRequest();
        QFile::remove(settingsFile());
        registerMachine("BAYI");
    }
    void TearDown() override { ClearEndProcessRequest(); }

    // Waits until the start-up batch of a signed-in window has ended.
    static void waitForBatch(TForm1 &form) { ASSERT_TRUE(waitFor([&] { return form.startupBatchDone(); }, 20000)); }
};

}  // namespace

TEST_F(AppWindows, DealerOfType3SignsInWithoutStatusColumnOrReports)
{
    ModalScript script;
    // The script is made before FormCreate because FormCreate runs the sign-in modally and does
    // not return until that window closes.
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("1234")));
    TForm1 form;
    ASSERT_TRUE(form.FormCreate());
    // done() proves the sign-in window appeared and its step ran.
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(g_endCodes.empty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarsel Otomotiv B2B Programı"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Tarsel Otomotiv B2B"));
    // The window carries the logo's emblem as its icon, drawn at the small sizes a desktop asks for.
    for (const int side : {16, 32, 48}) EXPECT_FALSE(form.windowIcon().pixmap(side, side).isNull()) << side;
    EXPECT_EQ(form.sbilgi.ADI(), QStringLiteral("BAYI"));
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 3);
    EXPECT_EQ(form.sbilgi.BILGISAYARID(), kMachine);
    // The address ip.php saw; the demo server is reached over loopback.
    EXPECT_EQ(form.sbilgi.Disip(), QStringLiteral("127.0.0.1"));  // what ip.php saw
    EXPECT_EQ(form.bagc.Port, QString::number(g_server->port()));

    // Adapted: no customer button, no reports, the basket's status column gone.
    EXPECT_TRUE(form.musteritus->isHidden());
    EXPECT_FALSE(form.R1->isVisible());
    // The campaign tab stays for type 3; only type 4 hides it.
    EXPECT_TRUE(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)));
    // A grid registered after the sign-in is still adapted. Type 3 hides DURUM, and KALAN stays
    // hidden because the type 3 plan never shows it.
    DataGrid basket;
    basket.setColumns({GridColumn::text(QStringLiteral("DURUM"), QStringLiteral("Durum")),
                       GridColumn::text(QStringLiteral("KALAN"), QStringLiteral("Kalan")).hidden()});
    form.RegisterGridView(kBasketView, &basket);
    EXPECT_FALSE(basket.isColumnVisible(QStringLiteral("DURUM")));
    EXPECT_FALSE(basket.isColumnVisible(QStringLiteral("KALAN")));

    // The filter lists stay disabled until the batch has ended; then the header shows the session.
    waitForBatch(form);
    EXPECT_TRUE(form.comdepartman->isEnabled());
    EXPECT_EQ(form.kullanicilbl->text(), QStringLiteral("BAYI"));
    EXPECT_EQ(form.cariadilbl->text(), form.sbilgi.CariAdi());
    // The header line is built as name + " Telefonu: " + phone + " email: " + mail.
    EXPECT_EQ(form.saticilbl->text(), form.sbilgi.SaticiAdi() + " Telefonu: " + form.sbilgi.SaticiTelefon() +
                                          " email: " + form.sbilgi.SaticiMail());
    EXPECT_FALSE(form.cariadilbl->text().isEmpty());

    // The settings file holds what was typed (in capitals).
    const RememberedSignIn saved = LoadSignInSettings(settingsFile());
    EXPECT_TRUE(saved.fileFound);
    EXPECT_EQ(saved.name, QStringLiteral("BAYI"));
    EXPECT_EQ(saved.password, QStringLiteral("1234"));
    EXPECT_TRUE(saved.remember);
}

TEST_F(AppWindows, DealerOfType4HasNoCampaignTabOrColumns)
{
    registerMachine("BAYI4");
    ModalScript script;
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI4"), QStringLiteral("1234")));
    TForm1 form;
    DataGrid stock;  // registered before the sign-in: adapted when the plan is made
    stock.setColumns({GridColumn::text(QStringLiteral("KAMPFIYAT"), QStringLiteral("Kampanyalı Fiyat")),
                      GridColumn::text(QStringLiteral("K"), QStringLiteral("Kampanyalı")),
                      GridColumn::text(QStringLiteral("ADI"), QStringLiteral("Açıklama"))});
    form.RegisterGridView(kStockView, &stock);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 4);
    // For type 4 the campaign tab is hidden from the tab control, not just emptied.
    EXPECT_FALSE(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)));
    // The type 4 plan hides KAMPFIYAT and K on the stock view; ADI, which the plan does not name,
    // stays visible.
    EXPECT_FALSE(stock.isColumnVisible(QStringLiteral("KAMPFIYAT")));
    EXPECT_FALSE(stock.isColumnVisible(QStringLiteral("K")));
    EXPECT_TRUE(stock.isColumnVisible(QStringLiteral("ADI")));
    EXPECT_FALSE(form.R1->isVisible());
    EXPECT_TRUE(form.musteritus->isHidden());
    waitForBatch(form);
}

TEST_F(AppWindows, SalesStaffChooseACustomerFirstAndCanSwitchLater)
{
    registerMachine("SATIS");
    ModalScript script;
    // Starts true so the check below fails if the console step never runs.
    bool mainShownDuringConsole = true;
    qint32 chosen = 0;
    QString chosenName;
    TForm1 form;
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("SATIS"), QStringLiteral("1234")))
        .then<Tseccari>([&](Tseccari *c) {
            // The main window must not be visible while the customer console is open.
            mainShownDuringConsole = form.isVisible();
            EXPECT_EQ(c->windowTitle(), QStringLiteral("Cari Seçimi"));
            EXPECT_EQ(c->goruldutus->toolTip(), QStringLiteral("Görülen Siparişler"));
            // A non-empty order count shows the counts were fetched before the console showed.
            EXPECT_FALSE(c->alinditus->text().isEmpty());  // counts fetched before it showed
            c->sBitBtn2->click();                          // "Tüm Carileri Listeler"
            ASSERT_GT(c->cariler().rowCount(), 1u);
            // Row 1 is chosen here and row 0 later, so the two choices are different accounts.
            c->cxGrid1->setFocusedSourceRow(1);
            EXPECT_TRUE(c->cariBilgileri->isVisible());
            chosen = c->cariler().int32(1, QStringLiteral("CARINO"));
            chosenName = c->cariler().text(1, QStringLiteral("CARIADI"));
            EXPECT_EQ(c->cariadi->text(), chosenName);
            clickLater(c->Button1);  // "Seç"
        });
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(mainShownDuringConsole);
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 1);
    EXPECT_EQ(form.sbilgi.CARINO(), chosen);
    EXPECT_EQ(form.sbilgi.CariAdi(), chosenName);
    EXPECT_FALSE(form.musteritus->isHidden());
    EXPECT_EQ(form.musteritus->text(), QStringLiteral("Başka Cari Seç"));
    // R1 can be visible only once the main window itself is shown.
    form.show();
    EXPECT_TRUE(form.R1->isVisible());
    EXPECT_EQ(form.R1->text(), QStringLiteral("Raporlar"));
    waitForBatch(form);
    EXPECT_EQ(form.cariadilbl->text(), chosenName);

    // "Başka Cari Seç": another account; the window follows it.
    script.stop();
    // The basket tab is made current so the switch can be seen returning the window to the stock
    // list tab.
    form.sPageControl1->setCurrentWidget(form.ssepet);
    qint32 second = 0;
    QString secondName;
    ModalScript again;
    again.then<Tseccari>([&](Tseccari *c) {
        c->sBitBtn2->click();
        c->cxGrid1->setFocusedSourceRow(0);
        second = c->cariler().int32(0, QStringLiteral("CARINO"));
        secondName = c->cariler().text(0, QStringLiteral("CARIADI"));
        clickLater(c->Button1);
    });
    clickLater(form.musteritus);
    // The name must be non-empty as well, so the wait cannot pass before the step has set
    // secondName.
    ASSERT_TRUE(waitFor([&] { return form.cariadilbl->text() == secondName && !secondName.isEmpty(); }, 20000));
    EXPECT_EQ(form.sbilgi.CARINO(), second);
    EXPECT_NE(second, chosen);
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.sstoklistesi);
    // After the switch the first tab shows the text "0=Stok Listesi".
    EXPECT_EQ(form.sPageControl1->tabText(0), QStringLiteral("0=Stok Listesi"));
    EXPECT_TRUE(g_endCodes.empty());
}

TEST_F(AppWindows, WrongPasswordWarnsAndWritesNothing)
{
    ModalScript script;
    QPointer<Tgirisform> signIn;
    // The sign-in window is kept so the delayed check can reach its buttons.
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("9999"), true, &signIn))
        .then<QMessageBox>([&](QMessageBox *box) {
            script.messages << box->text();
            script.titles << box->windowTitle();
            clickLater(buttonWithText(box, QStringLiteral("Tamam")));
            // Back in the window: "Giriş" enabled again, then "Vazgeç" ends the program.
            QTimer::singleShot(300, [&] {
                EXPECT_TRUE(signIn->Button1->isEnabled());
                clickLater(signIn->Button2);
            });
        });
    TForm1 form;
    // FormCreate returns false because the user ends the sign-in with "Vazgeç", which ends the
    // program with code 0 through the hook.
    EXPECT_FALSE(form.FormCreate());
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0], kMsgWrongCredentials);
    EXPECT_EQ(script.titles[0], QStringLiteral("Uyarı"));
    ASSERT_FALSE(g_endCodes.empty());
    EXPECT_EQ(g_endCodes[0], 0);
    // A refused user name or password writes no settings file.
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AppWindows, InactiveUserIsRefusedButTheSettingsAreWritten)
{
    // With aktif = 0 the server gives the Inactive verdict for correct credentials.
    sql(QStringLiteral("UPDATE users SET aktif = 0 WHERE adi = 'BAYI'"));
    ModalScript script;
    QPointer<Tgirisform> signIn;
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("1234"), false, &signIn))
        .then<QMessageBox>([&](QMessageBox *box) {
            script.messages << box->text();
            clickLater(buttonWithText(box, QStringLiteral("Tamam")));
            QTimer::singleShot(300, [&] { clickLater(signIn->Button2); });
        });
    TForm1 form;
    const bool ok = form.FormCreate();
    // Restored before any assertion, so a failing ASSERT cannot leave BAYI inactive for the tests
    // that follow.
    sql(QStringLiteral("UPDATE users SET aktif = 1 WHERE adi = 'BAYI'"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(script.messages.size(), 1);
    // An inactive user sees the same text as wrong credentials; only the settings file tells the
    // two apart.
    EXPECT_EQ(script.messages[0], kMsgWrongCredentials);
    ASSERT_TRUE(QFile::exists(settingsFile()));
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is written although the sign-in is refused, with hatırla=0 because "remember me"
    // was unchecked.
    EXPECT_EQ(f.readAll(), QByteArray("[kullanici]\nisim=BAYI\nsifre=1234\nhatırla=0\n"));
    ASSERT_FALSE(g_endCodes.empty());
    EXPECT_EQ(g_endCodes[0], 0);
}

TEST_F(AppWindows, UnknownMachineGetsTheRequestPageThenTheProgramEnds)
{
    // Without a machines row the server's record is not found (Varmi false), which leads to the
    // request page instead of a session.
    sql(QStringLiteral("DELETE FROM machines WHERE bilgisayar_id = ?"), {kMachine});
    ModalScript script;
    QString title, address;
    QSize size;
    bool loaded = false, engine = false;
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("1234")))
        .then<AccessRequestPage>([&](AccessRequestPage *page) {
            title = page->windowTitle();
            size = page->size();
            address = page->WebBrowser1->url().toString(QUrl::FullyDecoded);
            engine = page->WebBrowser1->engineAvailable();
            // The page load gets up to 30 s; loaded needs both the end of the load and its
            // success.
            loaded = QTest::qWaitFor([&] { return page->WebBrowser1->loadDone(); }, 30000) &&
                     page->WebBrowser1->loadSucceeded();
            EXPECT_TRUE(g_endCodes.empty());  // nothing ends before "Kapat"
            clickLater(page->Kapat);
        });
    TForm1 form;
    EXPECT_FALSE(form.FormCreate());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(title, QStringLiteral("Tarsel Otomotiv B2B İstek Formu"));
    EXPECT_EQ(size, QSize(780, 555));
    // Built from the web site base with carino=0, a single space as kullanici, and the machine id
    // as id.
    EXPECT_EQ(address, Deployment().webSiteBase + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") +
                           kMachine);
    EXPECT_TRUE(engine) << "the browser module could not be loaded";
    EXPECT_TRUE(loaded);
    ASSERT_FALSE(g_endCodes.empty());
    EXPECT_EQ(g_endCodes[0], 0);
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AppWindows, OtherVersionOnTheServerDownloadsAndStartsTheInstallerBeforeCredentialsAreCompared)
{
    // Version 7 differs from this client's 8, so the self-update is chosen before the verdict on
    // the credentials is used.
    sql(QStringLiteral("UPDATE users SET versiyon = 7 WHERE adi = 'BAYI'"));
    // The file the demo installer writes its arguments to; removed first so only this run's
    // installer can create it.
    const QString log = homePath(QStringLiteral(".local/share/tarselotomotiv/setup-ran.log"));
    QFile::remove(log);
    ModalScript script;
    // The download starts as soon as the window shows and may end before a
    // script step sees it: its texts are taken when it is shown.
    struct ShowWatcher : QObject {
        QString notice, title;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *w = qobject_cast<Tdosyaindir *>(o)) {
                    notice = w->sLabel1->text();
                    title = w->windowTitle();
                }
            // Returning false lets every event go on to its receiver.
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    // A wrong password: the update comes first all the same.
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("0000")));
    TForm1 form;
    const bool ok = form.FormCreate();
    // Restored before the assertions, so later tests see the client's own version.
    sql(QStringLiteral("UPDATE users SET versiyon = 8 WHERE adi = 'BAYI'"));
    EXPECT_FALSE(ok);
    qApp->removeEventFilter(&watcher);
    // The notice ends with the two version numbers, 7 and 8.
    EXPECT_TRUE(watcher.notice.endsWith(QStringLiteral("Version: 7-8"))) << watcher.notice.toStdString();
    EXPECT_EQ(watcher.title, QStringLiteral("Dosya İndir"));
    // No message box at all, so no wrong-credentials warning was shown.
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('|').toStdString();
    ASSERT_FALSE(g_endCodes.empty());
    EXPECT_EQ(g_endCodes[0], 0);
    // The installer is downloaded under the private home and must be executable.
    const QString installer = InstallerPath();
    EXPECT_TRUE(installer.startsWith(g_home->path()));
    ASSERT_TRUE(QFile::exists(installer));
    EXPECT_TRUE(QFileInfo(installer).isExecutable());
    // The demo installer notes its arguments.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(log); }, 10000));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/silent"));
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(AppWindows, WhileTheOutsideAddressCantBeReadTheWindowSaysItTriesAgain)
{
    TForm1 form;
    QPointer<Tgirisform> shown;
    // runSignIn is replaced so the sign-in window's outside-address query points at port 1 on
    // loopback, where nothing listens, and every attempt fails.
    form.runSignIn = [&shown](TForm1 &f) {
        Tgirisform giris(&f, f.bagc, f.sbilgi);
        giris.outsideAddressUrl = QStringLiteral("http://127.0.0.1:1/ip.php");  // nobody listens there
        shown = &giris;
        return giris.exec();
    };
    ModalScript script;
    script.then<Tgirisform>([](Tgirisform *g) {
        QTest::keyClicks(g->adi, QStringLiteral("bayi"));
        QTest::keyClicks(g->sifre, QStringLiteral("1234"));
        clickLater(g->Button1);
        // Two failed attempts: the line shows and stays while the query goes on.
        QTimer::singleShot(0, g, [g] {
            // A refused connection fails at once and each pause lasts one second, so two retries
            // take roughly two seconds, well inside 15 s.
            if (!waitFor([g] { return g->retriesSeen() >= 2; }, 15000)) return;
            EXPECT_TRUE(g->retryLabel->isVisible());
            EXPECT_EQ(g->retryLabel->text(), kRetryingText);
            EXPECT_FALSE(g->Button1->isEnabled());
            clickLater(g->Button2);  // "Vazgeç" ends the attempt (and the program)
        });
    });
    EXPECT_FALSE(form.FormCreate());
    EXPECT_TRUE(script.done());
    ASSERT_FALSE(g_endCodes.empty());
    // The last recorded code is checked because ending the query and ending the window may each
    // record one.
    EXPECT_EQ(g_endCodes.back(), 0);
}

TEST_F(AppWindows, WithoutRememberMeTheNextStartShowsEmptyFields)
{
    {
        ModalScript script;
        script.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("1234"), false));
        TForm1 form;
        ASSERT_TRUE(form.FormCreate());
        waitForBatch(form);
    }
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Written with hatırla=0 because the box was unchecked.
    EXPECT_EQ(f.readAll(), QByteArray("[kullanici]\nisim=BAYI\nsifre=1234\nhatırla=0\n"));
    DSConnection conn;
    TSonucBilgisi session;
    // A new sign-in window reads the settings file when constructed; with hatırla=0 its fields
    // start empty.
    Tgirisform next(nullptr, conn, session);
    EXPECT_TRUE(next.adi->text().isEmpty());
    EXPECT_TRUE(next.sifre->text().isEmpty());
    EXPECT_FALSE(next.benihatirla->isChecked());

    // With the box checked, the fields come back.
    ASSERT_TRUE(SaveSignInSettings(settingsFile(), QStringLiteral("BAYI"), QStringLiteral("1234"), true));
    Tgirisform third(nullptr, conn, session);
    EXPECT_EQ(third.adi->text(), QStringLiteral("BAYI"));
    EXPECT_EQ(third.sifre->text(), QStringLiteral("1234"));
    EXPECT_TRUE(third.benihatirla->isChecked());
}

TEST_F(AppWindows, DecliningTheCustomerChoiceEndsTheProgram)
{
    registerMachine("TEMSILCI");
    ModalScript script;
    script.then<Tgirisform>(typeAndSignIn(QStringLiteral("TEMSILCI"), QStringLiteral("1234")))
        .then<Tseccari>([&](Tseccari *c) { clickLater(c->Button2); });  // "Vazgeç"
    TForm1 form;
    EXPECT_FALSE(form.FormCreate());
    EXPECT_TRUE(script.done());
    ASSERT_FALSE(g_endCodes.empty());
    EXPECT_EQ(g_endCodes[0], 0);
    EXPECT_FALSE(form.isVisible());
    // The start-up batch neither ran nor finished, as the session never opened.
    EXPECT_FALSE(form.startupBatchRunning() || form.startupBatchDone());
}

TEST_F(AppWindows, ExitQuestionHayirKeepsEverythingEvetEnds)
{
    ModalScript signIn;
    signIn.then<Tgirisform>(typeAndSignIn(QStringLiteral("BAYI"), QStringLiteral("1234")));
    TForm1 form;
    ASSERT_TRUE(form.FormCreate());
    // Stopped so the sign-in script does not auto-answer the exit question meant for the hayir
    // script.
    signIn.stop();
    form.show();
    waitForBatch(form);
    // The statement tab is made current, so "Hayır" can be seen keeping the window as it was.
    form.sPageControl1->setCurrentWidget(form.sccariekstre);
    const QString labelBefore = form.cariadilbl->text();

    QString text, title;
    QStringList buttons;
    bool evetFocused = false;
    ModalScript hayir;
    hayir.then<QMessageBox>([&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        for (auto *b : box->buttons()) buttons << b->text();
        // The focused widget must be a button with the text "Evet"; the focus check comes before
        // the button is pressed.
        evetFocused = box->focusWidget() && qobject_cast<QAbstractButton *>(box->focusWidget()) &&
                      static_cast<QAbstractButton *>(box->focusWidget())->text() == QStringLiteral("Evet");
        clickLater(buttonWithText(box, QStringLiteral("Hayır")));
    });
    // Queued so the test reaches waitFor before the question opens its modal loop.
    QMetaObject::invokeMethod(form.G1, "trigger", Qt::QueuedConnection);  // "Çıkış"
    ASSERT_TRUE(waitFor([&] { return hayir.done() && !QApplication::activeModalWidget(); }, 10000));
    // A short wait lets any events that follow "Hayır" run before the window is checked.
    QTest::qWait(100);
    EXPECT_EQ(text, kExitQuestion);
    EXPECT_EQ(title, QStringLiteral("Soru"));
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Evet")) && buttons.contains(QStringLiteral("Hayır")));
    EXPECT_TRUE(evetFocused);
    EXPECT_TRUE(g_endCodes.empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.sccariekstre);
    EXPECT_EQ(form.cariadilbl->text(), labelBefore);

    // Stopped so the first script does not answer the second question.
    hayir.stop();
    ModalScript evet;
    evet.then<QMessageBox>([&](QMessageBox *box) { clickLater(buttonWithText(box, QStringLiteral("Evet"))); });
    // Closing the window asks the same question; "Evet" must end the program exactly once, with
    // code 0.
    QMetaObject::invokeMethod(&form, "close", Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return !g_endCodes.empty(); }, 10000));
    EXPECT_EQ(g_endCodes, std::vector<int>{0});
}

TEST_F(AppWindows, EnterInEmptyFieldsWarnsAndKeepsTheFocus)
{
    DSConnection conn;
    TSonucBilgisi session;
    Tgirisform g(nullptr, conn, session);
    g.show();
    // Made active so the key events reach the focused field as typed keys would.
    QApplication::setActiveWindow(&g);
    g.adi->setFocus();
    ModalScript script;
    QStringList texts;
    auto answer = [&](QMessageBox *box) {
        texts << box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        clickLater(box->buttons().first());
    };
    // Two steps, one for each expected warning: an empty name, then an empty password.
    script.then<QMessageBox>(answer).then<QMessageBox>(answer);
    // Enter in the empty name field warns and keeps the focus there.
    QTest::keyClick(g.adi, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return texts.size() == 1; }, 5000));
    EXPECT_EQ(texts[0], kMsgEnterUserName);
    EXPECT_EQ(g.focusWidget(), g.adi);

    QTest::keyClicks(g.adi, QStringLiteral("bayi"));
    EXPECT_EQ(g.adi->text(), QStringLiteral("BAYI"));  // capitals while typing
    // Enter in a filled name field moves the focus to the password instead of signing in.
    QTest::keyClick(g.adi, Qt::Key_Return);
    EXPECT_EQ(g.focusWidget(), g.sifre);
    QTest::keyClick(g.sifre, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return texts.size() == 2; }, 5000));
    EXPECT_EQ(texts[1], kMsgEnterPassword);
    EXPECT_EQ(g.focusWidget(), g.sifre);
    EXPECT_EQ(g.Button1->text(), QStringLiteral("Giriş"));  // Enter did not sign in
    // No sign-in attempt was started by either Enter.
    EXPECT_FALSE(g.attemptRunning());
}

TEST_F(AppWindows, ConsoleReportIsSavedInTheDocumentsFolderAndOpened)
{
    DSConnection conn;
    // The console talks directly to the demo server, without a sign-in window.
    conn.HostName = QStringLiteral("127.0.0.1");
    conn.Port = QString::number(g_server->port());
    // The session of a signed-in sales person, as the server knows it.
    registerMachine("SATIS");
    TSonucBilgisi session;
    {
        // The record for kMachine is fetched and copied into session, then a server-side sign-in
        // is made as SATIS, giving the console a signed-in sales session.
        conn.Open();
        TServerMethods1Client proxy(conn);
        session.Kopyala(*proxy.BuyukGetir(kMachine));
        test::SignInAs(conn, QStringLiteral("SATIS"), QStringLiteral("1234"), kMachine);
        conn.Close();
    }
    ASSERT_EQ(session.MusteriTipi(), 1);
    Tseccari c(nullptr, conn, session);
    int asked = 0;
    bool single = false;
    // Replaces the date dialog: it counts calls, notes whether one date was asked, and answers
    // with the whole of 2024.
    c.askDates = [&](bool oneDate, QDate *a, QDate *b) {
        ++asked;
        single = oneDate;
        *a = QDate(2024, 1, 1);
        *b = QDate(2024, 12, 31);
        return true;
    };
    UrlRecorder recorder;
    // file: URLs go to the recorder instead of a real viewer, so the opened path can be checked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");

    c.sBitBtn2->click();  // "Tüm Carileri Listeler"
    ASSERT_GT(c.cariler().rowCount(), 0u);
    c.cxGrid1->setFocusedSourceRow(0);
    const qint32 carino = c.cariler().int32(0, QStringLiteral("CARINO"));
    ASSERT_GT(carino, 0);
    // The report is named rapor<6 + carino>.pdf in Documents; for carino 15 that is rapor21.pdf.
    const QString file = QDir::homePath() + QStringLiteral("/Documents/rapor%1.pdf").arg(6 + carino);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A file holding "old" makes the %PDF check prove that a new report replaced it.
    QFile stale(file);  // a stale report of the same name goes first
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    c.C1->trigger();  // "Cari Özeti Göster"
    // Removed before the assertions, so a failure cannot leave the handler installed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(asked, 1);
    // The console summary asks for a single date.
    EXPECT_TRUE(single);
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(file));

    // A date dialog closed without "Seç" does nothing.
    c.askDates = [](bool, QDate *, QDate *) { return false; };
    QFile::remove(file);
    c.C1->trigger();
    EXPECT_FALSE(QFile::exists(file));
}

// ------------------------------------------------------------ screen sizes

// At 800 x 600 the window fits: every tab and the menu button inside it, the
// header line elided beside the menu button; at 1920 x 1080 one row of tabs.
TEST(WindowSizes, EveryTabAndTheMenuFitAt800x600AndOneRowAt1920)
{
    TForm1 form;
    // A long line forces the header label to elide at 800 pixels.
    form.saticilbl->setText(QStringLiteral("Ayşe Yılmazoğlu Karamanlıoğulları Telefonu: 0 532 555 44 33 email: "
                                           "ayse.yilmazoglu@bayi-ornek-otomotiv.com.tr"));
    // Shown by hand, since no sign-in runs here to show it.
    form.musteritus->show();  // sales staff have it
    form.resize(800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // The larger of the size hint and the set minimum must fit 800 x 600, or the resize would not
    // hold.
    const QSize minimum = form.minimumSizeHint().expandedTo(form.minimumSize());
    EXPECT_LE(minimum.width(), 800);
    EXPECT_LE(minimum.height(), 600);
    ASSERT_EQ(form.size(), QSize(800, 600));

    const QRect window = form.rect();
    // Maps a rectangle in a child's coordinates into the form's coordinates.
    auto inWindow = [&](QWidget *w, const QRect &r) { return QRect(w->mapTo(&form, r.topLeft()), r.size()); };
    WrappingTabBar *bar = form.sPageControl1->wrappingTabBar();
    // At 800 x 600 the tabs need two rows; at 1920 one row is enough.
    EXPECT_EQ(bar->rowCount(), 2);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QRect r = inWindow(bar, bar->rowTabRect(i));
        EXPECT_TRUE(window.contains(r)) << "tab " << i;
        EXPECT_TRUE(bar->rect().contains(bar->rowTabRect(i))) << "tab " << i << " inside its bar";
    }
    const QRect menu = inWindow(form.Button3, form.Button3->rect());
    EXPECT_TRUE(window.contains(menu));
    EXPECT_TRUE(form.Panel1->rect().contains(form.Button3->geometry())) << "the menu button fits the header";
    // At this size the header is 50 pixels high, as FitMainWindow gives for 800 x 600.
    EXPECT_EQ(form.Panel1->height(), 50);
    const QRect line = inWindow(form.saticilbl, form.saticilbl->rect());
    EXPECT_FALSE(line.intersects(menu)) << "the header line stays left of the menu button";
    EXPECT_TRUE(window.contains(line));
    // Only the shown text is elided and fits the label's width; text() still holds the whole line.
    const QString shown = static_cast<ElidedLabel *>(form.saticilbl)->shownText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_LE(form.saticilbl->fontMetrics().horizontalAdvance(shown), form.saticilbl->width());
    EXPECT_EQ(form.saticilbl->text().left(4), QStringLiteral("Ayşe")) << "the text itself stays whole";
    EXPECT_TRUE(window.contains(inWindow(form.musteritus, form.musteritus->rect())));
    EXPECT_TRUE(window.contains(inWindow(form.araedit, form.araedit->rect())));
    // The customer button must not overlap the filter group beside it.
    EXPECT_FALSE(inWindow(form.musteritus, form.musteritus->rect())
                     .intersects(inWindow(form.GroupBox3, form.GroupBox3->rect())));

    form.resize(1920, 1080);
    QApplication::processEvents();
    EXPECT_EQ(bar->rowCount(), 1);
    EXPECT_EQ(bar->height(), 45);
    // At 1920 x 1080 the header returns to 100 pixels and the customer button keeps its text.
    EXPECT_EQ(form.Panel1->height(), 100);
    EXPECT_EQ(form.musteritus->text(), QStringLiteral("Başka Cari Seç"));
    EXPECT_FALSE(inWindow(form.saticilbl, form.saticilbl->rect()).intersects(inWindow(form.Button3, form.Button3->rect())));
    form.hide();
}

// ------------------------------------------------------------ set-up

int main(int argc, char **argv)
{
    // A home of its own: the settings file, the documents and the installer go there.
    QTemporaryDir home;
    // Set before any test runs, as settingsFile and homePath read it.
    g_home = &home;
    test::UsePrivateHome(home.path());
    // Keeps a platform given by the caller; otherwise runs offscreen, so no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The WebEngine variables are set before PrepareWebEngine and the application object are
    // created.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");

    PrepareWebEngine();
    Application app(argc, argv);
    InstallProgramStyle();
    ::testing::InitGoogleTest(&argc, argv);

    // The deployment settings point at the demo server; this machine's own
    // identifier is made the test machine's.
    ServerProcess server;
    // The run ends with 1 if the demo server does not start, before any test runs.
    if (!test::StartDemoServerForClient(server, home.path(), kMachine)) return 1;
    g_server = &server;

    // A separate named connection, so the tests' own SQL does not share the default connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("apptest"));
    db.setDatabaseName(server.databasePath());
    if (!db.open()) {
        std::fprintf(stderr, "cannot open the test database\n");
        return 1;
    }
    // SQLite waits up to 5 s for a lock held by the server instead of failing the statement at
    // once.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));

    // Ending the program only records the code, so the test runner keeps going.
    SetEndProcessHook([](int code) { g_endCodes.push_back(code); });
    const int rc = RUN_ALL_TESTS();
    SetEndProcessHook({});
    db.close();
    QSqlDatabase::removeDatabase(QStringLiteral("apptest"));
    g_server = nullptr;
    const int stopped = server.stop();
    // A failing test run decides the result; otherwise a server that did not stop with 0 makes the
    // result 1.
    return rc != 0 ? rc : (stopped == 0 ? 0 : 1);
}
