// The promotion screens through the real windows against the real server
// (demo data): badges after start-up and after `tarsel-server notify`, the
// opening advert window and what its adverts do, the announcements and
// documents tabs, the mail form and the password-change request reaching
// the server's outbox.

#include "app/installorderingpath.h"
#include "app/installpromo.h"
#include "app/mainwindow.h"
#include "basket/orderingpath.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stocksearch.h"
#include "controls/badgecaption.h"
#include "controls/badgetabstyle.h"
#include "controls/webpage/webpage.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "promo/acilisreklam.h"
#include "promo/announcementspage.h"
#include "promo/documentspage.h"
#include "promo/mailform.h"
#include "promo/promoscreens.h"
#include "remote/application.h"
#include "remote/pushchannel.h"
#include "history/seccari.h"
#include "signin/girisform.h"
#include "signin/kullanicikayit.h"
#include "tests/support/clientsettings.h"
#include "tests/support/push_notify.h"
#include "tests/support/realwindows.h"
#include "tests/support/serverprocess.h"
#include "tests/support/uitestutil.h"
#include "util/processexit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// The computer id registered for the signed-in user and handed to RunRealWindowTests in main.
const QString kMachine = QStringLiteral("TEST-PROMO-PC");
// Set by the first callback in main; NotifyAsync needs it to reach the running server.
ServerProcess *g_server = nullptr;

// Returns the query so callers can read its rows. Callers finish it afterwards to release the
// result.
QSqlQuery sql(const QString &statement, const QVariantList &args = {})
{
    return RunSql(QStringLiteral("promotest"), statement, args);
}

void registerMachine(const char *user)
{
    RegisterMachineTo(QStringLiteral("promotest"), kMachine, user);
}


// Steps run one after another from a timer, each when its condition holds:
// what a user does inside a modal window's own event loop.
class Script : public QObject {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // At most one step runs per 15 ms tick, and only when its condition holds; a step
            // without a condition runs at once. next_ advances before act runs, so an act that
            // enters a nested event loop does not run again, and later steps can still fire from
            // inside that loop.
            if (next_ < steps_.size() && (!steps_[next_].ready || steps_[next_].ready())) steps_[next_++].act();
        });
        timer_.start(15);
    }
    bool done() const { return next_ == steps_.size(); }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

struct Window {
    TForm1 form;
    OrderingPath *path = nullptr;
    PromoScreens *promo = nullptr;
    // QPointers keep the list readable after the windows close and are deleted.
    std::vector<QPointer<Tacilisreklam>> advertWindows;
    std::function<void(Tacilisreklam *)> onAdvert;  // default: closes it with Escape once shown

    explicit Window(const char *user)
    {
        registerMachine(user);
        path = InstallOrderingPath(form);
        promo = InstallPromo(form);
        // Every URL counts as opened, so no browser starts.
        promo->openUrl = [](const QUrl &) { return true; };
        // The form is the connection's context, so the lambda is disconnected when the form goes.
        QObject::connect(promo, &PromoScreens::advertWindowOpened, &form, [this](Tacilisreklam *w) {
            advertWindows.push_back(w);
            if (onAdvert) onAdvert(w);
            else
                new Script({{[w] { return !w->fetching() && w->fetchesDone() > 0; },
                             [w] { QTest::keyClick(w, Qt::Key_Escape); }}});
        });
    }
    bool start(const char *user)
    {
        SignInAs(user);
        if (!form.FormCreate()) return false;
        form.resize(1400, 820);
        form.show();
        // Start-up counts as done only when the batch has finished and the opening advert window
        // has been closed, by onAdvert or by the default Escape script.
        return WaitFor([&] { return form.startupBatchDone() && !promo->openAdvertWindow(); }, 30000);
    }
    QString tabText(QWidget *page) const { return form.sPageControl1->tabText(form.sPageControl1->indexOf(page)); }
};


// A badge caption starts with its count and "=", as in "4=Duyurular".
const QRegularExpression kCount(QStringLiteral("^\\d+="));

}  // namespace

TEST(PromoWindow, BadgesAfterStartUpAndAfterANotify)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    // Every badged tab has its count; the balance with a decimal comma and no grouping.
    EXPECT_TRUE(w.tabText(f.ssepet).endsWith("=Sepet")) << w.tabText(f.ssepet).toStdString();
    EXPECT_TRUE(kCount.match(w.tabText(f.ssepet)).hasMatch());
    EXPECT_TRUE(w.tabText(f.syeniler).endsWith("=Yeni Stoklar"));
    EXPECT_TRUE(w.tabText(f.skampanyali).endsWith(QStringLiteral("=Kampanyalı")));
    EXPECT_EQ(w.tabText(f.sTabSheetduyuru), "4=Duyurular");
    const QString balance = w.tabText(f.sTabbakiyeler);
    // For example, "-1234,5=Bakiyeler" matches, but a grouped "1.234,5" would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+(,\\d+)?=Bakiyeler$")).match(balance).hasMatch())
        << balance.toStdString();
    EXPECT_TRUE(ParseBadgeCaption(balance).countText.size() > 0);
    // The four adverts opened once after the start-up, on the first advert.
    ASSERT_EQ(w.advertWindows.size(), 1u);
    EXPECT_EQ(f.comdepartman->count() > 1, true);  // the filter lists ran too

    // A fifth advert, then a notify: the running client refetches its
    // badges and opens the advert window again, now with five.
    ASSERT_TRUE(WaitFor([&] { return w.promo->pushChannel() && w.promo->pushChannel()->isRegistered(); }));
    // Copies the picture of an existing advert into a new active one at position 99.
    sql(QStringLiteral("INSERT INTO opening_adverts (sira, baslik, arama, resim, resim_turu, aktif) "
                       "SELECT 99, 'Test Duyurusu', 'balata', resim, resim_turu, 1 FROM opening_adverts "
                       "WHERE arama = '#YENİ#'"));
    // Captions are overwritten with "eski" so that a refresh is seen to rewrite them.
    for (QWidget *tab : {f.ssepet, f.syeniler, f.skampanyali, f.sTabbakiyeler})
        f.sPageControl1->setTabText(f.sPageControl1->indexOf(tab), QStringLiteral("eski"));
    int fiveSeen = 0;
    w.onAdvert = [&fiveSeen](Tacilisreklam *a) {
        new Script({{[a] { return !a->fetching() && a->fetchesDone() > 0; },
                     [a, &fiveSeen] {
                         fiveSeen = a->adet;
                         QTest::keyClick(a, Qt::Key_Escape);
                     }}});
    };
    // Runs the notify in the background while the event loop keeps running; get() collects its
    // result afterwards.
    auto notify = NotifyAsync(*g_server, QStringLiteral("Fiyatlar güncellendi"));
    ASSERT_TRUE(WaitFor([&] { return w.promo->refreshesRun() >= 1 && !w.promo->refreshRunning(); }, 20000));
    const NotifyOutcome n = notify.get();
    EXPECT_EQ(n.exitCode, 0) << n.err;
    EXPECT_GE(n.replied, 1);
    EXPECT_TRUE(kCount.match(w.tabText(f.ssepet)).hasMatch()) << w.tabText(f.ssepet).toStdString();
    // The balance caption is rewritten with the same value.
    EXPECT_EQ(w.tabText(f.sTabbakiyeler), balance);
    EXPECT_EQ(w.tabText(f.sTabSheetduyuru), "5=Duyurular");
    EXPECT_EQ(w.advertWindows.size(), 2u);
    EXPECT_EQ(fiveSeen, 5);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
    // Removes the extra advert again; this is reached only if the asserts above passed.
    sql(QStringLiteral("DELETE FROM opening_adverts WHERE baslik = 'Test Duyurusu'"));
}

TEST(PromoWindow, NotificationsDuringARefreshCoalesceAndWaitForAModalWindow)
{
    Window w("BAYI");
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    // Three notifications at once: one refresh runs, one more follows.
    int opened = 0;
    w.onAdvert = [&opened](Tacilisreklam *a) {
        ++opened;
        new Script({{[a] { return !a->fetching() && a->fetchesDone() > 0; }, [a] { a->reject(); }}});
    };
    // A modal window of the user's is open: the refresh's adverts wait for it.
    QDialog userDialog(&w.form);
    // Runs inside userDialog.exec's loop, so the notifications arrive while a modal window of the
    // user's is open.
    QTimer::singleShot(0, &userDialog, [&] {
        // The first notification starts a refresh; the other two fold into a single follow-up,
        // which gives the two refreshes counted below.
        w.promo->GeriBildirimAlQue(QStringLiteral("geldi"));
        w.promo->GeriBildirimAlQue(QStringLiteral("geldi"));
        w.promo->GeriBildirimAlQue(QStringLiteral("geldi"));
        // Once the adverts are held back, none has opened yet. Closing the user's window then lets
        // them open.
        new Script({{[&] { return w.promo->advertsWaiting(); },
                     [&] {
                         EXPECT_EQ(opened, 0);
                         userDialog.accept();
                     }}});
    });
    userDialog.exec();
    ASSERT_TRUE(WaitFor([&] { return w.promo->refreshesRun() == 2 && !w.promo->refreshRunning(); }, 20000));
    // Gives a third refresh time to show up if one were started.
    QTest::qWait(300);
    EXPECT_EQ(w.promo->refreshesRun(), 2);
    EXPECT_EQ(opened, 2);
}

TEST(PromoWindow, AdvertsLeadToTheNewItemsTabAndToASearch)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    // The second advert ("#YENİ#"): Right, then a click on the picture.
    w.onAdvert = [](Tacilisreklam *a) {
        // Step one waits for the first fetch; step two runs once the Left press has been handled;
        // step three waits for the second fetch.
        new Script({{[a] { return !a->fetching() && a->fetchesDone() == 1; }, [a] { QTest::keyClick(a, Qt::Key_Left); }},
                    {[a] { return !a->fetching(); },
                     [a] {
                         EXPECT_EQ(a->sirasi, 1);  // Left on the first does nothing
                         QTest::keyClick(a, Qt::Key_Shift);  // a modifier alone does not close
                         EXPECT_TRUE(a->isVisible());
                         QTest::keyClick(a, Qt::Key_Right);
                     }},
                    {[a] { return !a->fetching() && a->fetchesDone() == 2; },
                     [a] {
                         EXPECT_EQ(a->arama, QStringLiteral("#YENİ#"));
                         EXPECT_EQ(a->Label2->text(), "2 / 4");
                         // Clicking the "#YENİ#" advert's picture leads to the new items tab,
                         // which is checked after start.
                         QTest::mouseClick(a->cxImage1, Qt::LeftButton);
                     }}});
    };
    ASSERT_TRUE(w.start("BAYI"));
    EXPECT_EQ(f.sPageControl1->currentWidget(), f.syeniler);

    // From the announcements tab: the "yağ filtresi" advert runs that search.
    ClickTab(f.sPageControl1, f.sTabSheetduyuru);
    AnnouncementsPage *ann = w.promo->announcements;
    ASSERT_TRUE(WaitFor([&] { return ann->loadsDone() > 0; }));
    ASSERT_EQ(ann->table.rowCount(), 4u);
    int row = -1;
    for (std::size_t r = 0; r < ann->table.rowCount(); ++r)
        if (ann->table.text(r, kAdvertSearchField) == QStringLiteral("yağ filtresi")) row = int(r);
    ASSERT_GE(row, 0);
    // Column 0 holds the picture's bytes.
    EXPECT_FALSE(ann->table.value(std::size_t(row), 0).toByteArray().isEmpty());  // the picture's bytes
    ann->cxGridduyuru->setFocusedSourceRow(row);
    // The double-click handler is called directly on the focused row.
    ann->cxGridduyuruBandedDuyuruDblClick();
    EXPECT_EQ(f.araedit->text(), QStringLiteral("yağ filtresi"));
    // The search runs asynchronously; the test waits until it has ended with stock rows.
    ASSERT_TRUE(WaitFor([&] { return !w.path->search->searching() && w.path->stockPage->stok.rowCount() > 0; }));
    EXPECT_EQ(f.sPageControl1->currentWidget(), f.sstoklistesi);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST(PromoWindow, ACampaignAdvertDoesNothingForAUserWithoutTheCampaignTab)
{
    // A user without the campaign tab.
    Window w("BAYI4");
    TForm1 &f = w.form;
    w.onAdvert = [](Tacilisreklam *a) {
        new Script({{[a] { return !a->fetching() && a->fetchesDone() == 1; },
                     [a] {
                         EXPECT_EQ(a->arama, QStringLiteral("#KAMPANYA#"));
                         QTest::mouseClick(a->cxImage1, Qt::LeftButton);
                     }}});
    };
    ASSERT_TRUE(w.start("BAYI4"));
    // The campaign advert's click left the hidden tab hidden and did not switch to it.
    EXPECT_FALSE(f.sPageControl1->isTabVisible(f.sPageControl1->indexOf(f.skampanyali)));
    EXPECT_NE(f.sPageControl1->currentWidget(), f.skampanyali);
}

TEST(PromoWindow, ADocumentDownloadsWithProgressOntoTheDesktop)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    // Answers the download question with "Evet".
    MessageWatcher messages({QStringLiteral("Evet")});
    ASSERT_TRUE(w.start("BAYI"));
    DocumentsPage *docs = w.promo->documents;
    QStringList opened;
    // Replaced so the saved file is recorded instead of started.
    docs->openWithShell = [&opened](const QString &p) { opened << p; };
    std::vector<int> progress;
    QObject::connect(docs, &DocumentsPage::progressChanged, [&progress](qint32, int p) { progress.push_back(p); });

    ClickTab(f.sPageControl1, f.tabdosyalar);
    ASSERT_TRUE(WaitFor([&] { return docs->tableOpen; }));
    QSqlQuery q = sql(QStringLiteral("SELECT COUNT(*) FROM documents WHERE aktif = 1"));
    ASSERT_TRUE(q.next());
    // The tab's badge equals the count of active documents in the database.
    EXPECT_EQ(w.tabText(f.tabdosyalar), QString::number(q.value(0).toInt()) + "=Dosyalar");
    q.finish();

    // The price list: icon 6, then a download by its "İndir" button.
    int row = -1;
    // The last row whose file ends in .xlsx.
    for (std::size_t r = 0; r < docs->dosyatable.rowCount(); ++r)
        if (docs->dosyatable.text(r, "DOSYAYOL").endsWith(".xlsx")) row = int(r);
    ASSERT_GE(row, 0);
    EXPECT_EQ(docs->dosyatable.int32(std::size_t(row), "TUR"), 6);
    const qint32 sirano = docs->dosyatable.int32(std::size_t(row), "SIRANO");
    // The stored bytes and file name, to compare with what lands on the desktop.
    QSqlQuery c = sql(QStringLiteral("SELECT icerik, dosya_adi FROM documents WHERE sirano = ?"), {sirano});
    ASSERT_TRUE(c.next());
    const QByteArray content = c.value(0).toByteArray();
    const QString name = c.value(1).toString();
    c.finish();

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Removing any earlier copy first means that only this download can produce the file.
    QFile::remove(desktop + "/" + name);
    docs->DownloadButtonClick(row);
    // The flag is set synchronously, so the second click finds the first download still running.
    EXPECT_TRUE(f._indirmeyapiliyormu);
    docs->DownloadButtonClick(row);  // a second one while the first runs: nothing
    ASSERT_TRUE(WaitFor([&] { return docs->downloadsDone() == 1; }, 30000));
    EXPECT_FALSE(f._indirmeyapiliyormu);
    // A single question shows that the second click asked nothing.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.front().endsWith(QStringLiteral("\r\nİndirmek İstiyor musunuz ?")));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Progress never goes down and ends at 100, which the row's ILERI column also holds.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(docs->dosyatable.int32(std::size_t(row), "ILERI"), 100);
    QFile saved(desktop + "/" + name);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_TRUE(saved.readAll() == content);
    EXPECT_EQ(opened, QStringList{saved.fileName()});
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files).filter(name).size(), 1);

    // A hostile name and a program type: saved under its last component, never started.
    QSqlQuery ins = sql(QStringLiteral("INSERT INTO documents (sira, aciklama, dosya_adi, icerik, boyut, aktif) "
                                       "VALUES (999, 'Betik', '../../kötü.sh', ?, 4, 1) RETURNING sirano"),
                        {QByteArray("echo")});
    ASSERT_TRUE(ins.next());
    const qint32 bad = ins.value(0).toInt();
    ins.finish();
    opened.clear();
    // Downloaded directly, without the question, which leaves the message count at one.
    docs->DownloadDocument(bad);
    ASSERT_TRUE(WaitFor([&] { return docs->downloadsDone() == 2; }, 30000));
    sql(QStringLiteral("DELETE FROM documents WHERE sirano = ?"), {bad});
    EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(" | ").toStdString();
    ASSERT_EQ(opened.size(), 1);
    // For this file the desktop folder is opened instead of the file itself.
    EXPECT_EQ(opened.front(), QDir(desktop).absolutePath());
    EXPECT_TRUE(docs->lastSavedPath().startsWith(desktop + "/")) << docs->lastSavedPath().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(desktop).absoluteFilePath("../../kötü.sh")));
}

TEST(PromoWindow, AMailReachesTheOutboxWithTheTypedFields)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    // Rows above this sirano are the ones this test adds.
    QSqlQuery m = sql(QStringLiteral("SELECT COALESCE(MAX(sirano), 0) FROM outbox"));
    ASSERT_TRUE(m.next());
    const qint64 last = m.value(0).toLongLong();
    m.finish();  // no read snapshot left open

    // The menu item opens the form.
    bool formSeen = false;
    // The menu opens the form modally; the handler closes it with Button1.
    WhenModal<Tmailform>([&formSeen](Tmailform *form) {
        formSeen = true;
        form->Button1->click();
    });
    f.M1->trigger();
    EXPECT_TRUE(formSeen);

    // A second form opened non-modally, so the test can drive it step by step.
    Tmailform form(&f);
    form.Ac(&f, f.bagc, f.sbilgi);
    form.show();
    // A title of spaces only is refused.
    form.baslik->setText(QStringLiteral("   "));
    form.Button2->click();
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Lütfen Başlık Giriniz !"));
    form.baslik->setText(QStringLiteral(" Sipariş hakkında"));
    form.konu->setPlainText(QStringLiteral("a\nb c\nsay \"hi\"\n"));
    form.Button2->click();
    EXPECT_TRUE(form.sending());
    // While the send runs, close, Escape and Button1 are all refused, so the form stays visible.
    form.close();  // refused while the send runs
    QTest::keyClick(&form, Qt::Key_Escape);
    form.Button1->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(WaitFor([&] { return form.sendsDone() == 1; }, 20000));
    EXPECT_EQ(messages.texts.value(1), QStringLiteral("Mail Gönderildi !"));
    // The send button is enabled again once the send has ended.
    EXPECT_TRUE(form.Button2->isEnabled());

    QSqlQuery q = sql(QStringLiteral("SELECT tur, baslik, konu, sifre, bilgisayar_id FROM outbox WHERE sirano > ? "
                                     "ORDER BY sirano"),
                      {last});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "MAIL");
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(" Sipariş hakkında"));
    // Each line becomes a field, joined with commas. Fields containing a space or a quote are
    // wrapped in quotes, with inner quotes doubled. The trailing line break adds no empty field.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("a,\"b c\",\"say \"\"hi\"\"\""));
    EXPECT_EQ(q.value(3).toString(), QString());  // no password travels
    EXPECT_FALSE(q.next());

    // A body the server refuses (over its limit): the error, not the success.
    form.konu->setPlainText(QString(30000, QLatin1Char('x')));
    form.Button2->click();
    ASSERT_TRUE(WaitFor([&] { return form.sendsDone() == 2; }, 20000));
    // The server's refusal shows the error text, not the success text.
    EXPECT_EQ(messages.texts.last(), QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
    form.Button1->click();
    // With no send running, Button1 closes the form.
    EXPECT_FALSE(form.isVisible());
}

TEST(PromoWindow, APasswordRequestReachesTheOutboxWithTheTypedFields)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    // The same baseline as in the mail test: rows above it belong to this test.
    QSqlQuery m = sql(QStringLiteral("SELECT COALESCE(MAX(sirano), 0) FROM outbox"));
    ASSERT_TRUE(m.next());
    const qint64 last = m.value(0).toLongLong();
    m.finish();  // no read snapshot left open

    Tkullanicikayit form(&f);
    form.Ac(&f, f.sbilgi, f.bagc);
    form.show();
    EXPECT_TRUE(form.lblid->text().startsWith("Bilgisayar ID: "));
    EXPECT_EQ(form.kullaniciadi->text(), f.sbilgi.ADI());
    EXPECT_EQ(form.firmaadi->text(), f.sbilgi.CariAdi());
    EXPECT_FALSE(form.adres1->text().isEmpty());  // from the account card

    form.ilce->setText(QStringLiteral("Kadıköy"));
    form.sehir->setText(QStringLiteral("İstanbul"));
    form.telefon->setText(QStringLiteral("0216 555 00 00"));
    form.yetkili->setText(QStringLiteral(" Ali Veli "));
    form.sifre->setText(QStringLiteral("yeni-sifre"));
    form.mail->clear();
    form.Button2->click();
    // The expected text has two spaces.
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Mail  boş olamaz !"));
    // Focus moves to the empty field.
    EXPECT_EQ(form.focusWidget(), form.mail);
    form.mail->setText(QStringLiteral("bayi@example.com"));
    form.kargoambar->setText(QStringLiteral("Aras"));
    form.Button2->click();
    EXPECT_EQ(messages.texts.value(1), QStringLiteral("İsteğiniz Gönderildi!"));

    QSqlQuery q = sql(QStringLiteral("SELECT tur, baslik, firmaadi, ilce, sehir, telefon, yetkili, kullaniciadi, "
                                     "sifre, mail, kargoambar FROM outbox WHERE sirano > ? ORDER BY sirano"),
                      {last});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "SIFRE_ISTEGI");
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Şifre Değiştirme İsteği"));
    EXPECT_EQ(q.value(2).toString(), f.sbilgi.CariAdi());
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Kadıköy"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("İstanbul"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("0216 555 00 00"));
    // The field is sent untrimmed.
    EXPECT_EQ(q.value(6).toString(), QStringLiteral(" Ali Veli "));  // as typed
    EXPECT_EQ(q.value(7).toString(), f.sbilgi.ADI());
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("yeni-sifre"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("bayi@example.com"));
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("Aras"));
    EXPECT_FALSE(q.next());

    // A refused request shows no confirmation.
    form.adres2->setText(QString(600, QLatin1Char('x')));
    const int shown = int(messages.texts.size());
    form.Button2->click();
    // Waits for whatever message the refusal shows.
    ASSERT_TRUE(WaitFor([&] { return messages.texts.size() > shown; }));
    EXPECT_NE(messages.texts.last(), QStringLiteral("İsteğiniz Gönderildi!"));
    // Only the first request was confirmed.
    EXPECT_EQ(messages.texts.count(QStringLiteral("İsteğiniz Gönderildi!")), 1);
}

TEST(PromoWindow, AFailingBadgeStepLeavesTheFilterListsFilled)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    // The badge step throws during start-up.
    f.hooks.BalonYaz = [] { throw RemoteError("Rozetler okunamadı (deneme)"); };
    ASSERT_TRUE(w.start("BAYI"));
    // The filter lists are still filled and usable after the badge step fails.
    EXPECT_GT(f.comdepartman->count(), 1);
    EXPECT_GT(f.comanagrup->count(), 1);
    EXPECT_TRUE(f.comdepartman->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !messages.texts.isEmpty(); }));
    EXPECT_EQ(messages.texts.front(), QStringLiteral("Rozetler okunamadı (deneme)"));
    // The caption keeps its design text without a count.
    EXPECT_EQ(w.tabText(f.ssepet), "Sepet");  // the design caption stays
}

TEST(PromoWindow, AnAdvertWindowReleasedDuringItsFetchLeavesTheFetchHarmless)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start("BAYI"));
    for (int i = 0; i < 5; ++i) {
        // Each window is deleted while its first fetch is still running.
        auto *a = new Tacilisreklam(&f);
        a->Ac(&f, f.bagc, f.sbilgi);
        EXPECT_TRUE(a->fetching());
        delete a;  // while its fetch runs
    }
    // The fetches end on their own; nothing reaches the released windows.
    QTest::qWait(1500);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
    // Next only below the count: with the count known as 4, position 4 stays.
    Tacilisreklam a(&f);
    a.Ac(&f, f.bagc, f.sbilgi);
    ASSERT_TRUE(WaitFor([&] { return !a.fetching(); }));
    // The demo has four adverts.
    EXPECT_EQ(a.adet, 4);
    a.sirasi = 4;
    a.Next();
    // With sirasi equal to adet, Next neither moves nor starts a fetch.
    EXPECT_EQ(a.sirasi, 4);
    EXPECT_FALSE(a.fetching());
}

TEST(PromoWindow, AnotherCustomerRefreshesTheBadges)
{
    Window w("SATIS");
    TForm1 &f = w.form;
    MessageWatcher messages;
    // Registers a handler for the next account window: list all accounts, focus the given row,
    // then choose it through a queued click.
    auto choose = [](int row) {
        WhenModal<Tseccari>([row](Tseccari *c) {
            c->sBitBtn2->click();  // "Tüm Carileri Listeler"
            c->cxGrid1->setFocusedSourceRow(row);
            QMetaObject::invokeMethod(c->Button1, "click", Qt::QueuedConnection);  // "Seç"
        });
    };
    // Registered before start because the account window opens during start-up.
    choose(1);
    ASSERT_TRUE(w.start("SATIS"));
    ASSERT_TRUE(kCount.match(w.tabText(f.ssepet)).hasMatch());
    // Captions are overwritten with "eski" so that a refresh is seen to rewrite them.
    for (QWidget *tab : {f.ssepet, f.syeniler, f.skampanyali, f.sTabbakiyeler})
        f.sPageControl1->setTabText(f.sPageControl1->indexOf(tab), QStringLiteral("eski"));
    int refreshed = 0;
    QObject::connect(w.promo, &PromoScreens::badgesRefreshed, [&refreshed] { ++refreshed; });
    choose(0);
    // Switching the customer refreshes the badges exactly once before it returns.
    f.SwitchCustomer();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(kCount.match(w.tabText(f.ssepet)).hasMatch()) << w.tabText(f.ssepet).toStdString();
    EXPECT_TRUE(w.tabText(f.sTabbakiyeler).endsWith("=Bakiyeler"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST(PromoWindow, ContactPageWebSiteAndMenu)
{
    Window w("BAYI");
    TForm1 &f = w.form;
    ASSERT_TRUE(w.start("BAYI"));
    QList<QUrl> urls;
    // Replaced here to record each URL.
    w.promo->openUrl = [&urls](const QUrl &u) {
        urls << u;
        return true;
    };
    EXPECT_TRUE(f.M1->isEnabled());
    EXPECT_TRUE(f.N4->isEnabled());
    EXPECT_TRUE(f.WebSiteItem->isEnabled());
    f.WebSiteItem->trigger();
    ASSERT_EQ(urls.size(), 1);
    // The menu item's text is itself the address that gets opened.
    EXPECT_EQ(urls.front(), QUrl(f.WebSiteItem->text()));

    ClickTab(f.sPageControl1, f.iletisim);
    ASSERT_NE(w.promo->WebBrowser1, nullptr);
    // The contact page is the web site address with "iletisim.html" appended.
    EXPECT_EQ(w.promo->WebBrowser1->url().toString(), f.WebSiteItem->text() + "iletisim.html");
    ClickTab(f.sPageControl1, f.sstoklistesi);
    ClickTab(f.sPageControl1, f.iletisim);
    // Showing the tab again loads the page again.
    EXPECT_EQ(w.promo->contactLoads(), 2);
}

int main(int argc, char **argv)
{
    // The first callback keeps the server process for NotifyAsync; the second runs
    // PrepareWebEngine.
    return RunRealWindowTests(
        argc, argv, kMachine, QStringLiteral("promotest"), [](ServerProcess *s) { g_server = s; },
        [] { PrepareWebEngine(); });
}
