// The banners and the news ticker through the real main window against the
// real server (demo data): what start-up shows, what `tarsel-server notify`
// changes, and which ticker links a click opens.

#include "app/installorderingpath.h"
#include "app/installpromo.h"
#include "app/mainwindow.h"
#include "controls/realtimemarquee.h"
#include "controls/webpage/webpage.h"
#include "promo/promoscreens.h"
#include "remote/pushchannel.h"
#include "tests/support/push_notify.h"
#include "tests/support/realwindows.h"
#include "tests/support/serverprocess.h"
#include "tests/support/uitestutil.h"
#include "util/gifresim.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsel;
using namespace tarsel::test;

namespace {

const QString kMachine = QStringLiteral("TEST-TICKER-PC");
ServerProcess *g_server = nullptr;

QSqlQuery sql(const QString &statement, const QVariantList &args = {})
{
    return RunSql(QStringLiteral("tickertest"), statement, args);
}

void RestoreTickerText();

// The demo's ticker text and banners, as a test that stopped half-way may
// have left them.
void RestoreDemoData()
{
    RestoreTickerText();
    QSqlQuery banners = sql(QStringLiteral("SELECT COUNT(*) FROM banners"));
    if (banners.next() && banners.value(0).toInt() == 0) {
        sql(QStringLiteral("INSERT INTO banners SELECT * FROM saved_banners"));
        sql(QStringLiteral("DROP TABLE saved_banners"));
    }
}

struct Window {
    TForm1 form;
    PromoScreens *promo = nullptr;
    QList<QUrl> opened;

    Window()
    {
        RegisterMachineTo(QStringLiteral("tickertest"), kMachine, "BAYI");
        RestoreDemoData();  // whatever a failed test before left
        InstallOrderingPath(form);
        promo = InstallPromo(form);
        promo->openUrl = [this](const QUrl &u) {
            opened << u;
            return true;
        };
        // The opening adverts close as soon as they show.
        QObject::connect(promo, &PromoScreens::advertWindowOpened, &form,
                         [](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
    }
    bool start()
    {
        SignInAs("BAYI");
        if (!form.FormCreate()) return false;
        form.resize(1400, 820);
        form.show();
        return WaitFor([&] { return form.startupBatchDone() && !promo->openAdvertWindow(); }, 30000) &&
               WaitFor([&] { return promo->pushChannel() && promo->pushChannel()->isRegistered(); });
    }
    // One push refresh, started by `tarsel-server notify`.
    bool notify()
    {
        const int before = promo->refreshesRun();
        auto n = NotifyAsync(*g_server, QStringLiteral("Kayan yazı değişti"));
        const bool done = WaitFor([&] { return promo->refreshesRun() > before && !promo->refreshRunning(); }, 20000);
        return n.get().exitCode == 0 && done;
    }
    QString tickerText() const
    {
        TRealTimeMarquee *m = form.kayanyazi;
        return m->Items().Count() == 1 ? m->Items().Items(0)->Text() : QString();
    }
};

// The text the server sends: the active items joined.
QString ServerTickerText()
{
    QStringList items;
    QSqlQuery q = sql(QStringLiteral("SELECT metin FROM ticker_items WHERE aktif = 1 ORDER BY sira, sirano"));
    while (q.next()) items << q.value(0).toString();
    return items.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;"));
}

void SetTickerText(const QString &text)
{
    sql(QStringLiteral("UPDATE ticker_items SET aktif = 0 WHERE aktif = 1"));
    sql(QStringLiteral("INSERT INTO ticker_items (sira, metin, aktif) VALUES (1, ?, 1)"), {text});
}

void RestoreTickerText()
{
    sql(QStringLiteral("DELETE FROM ticker_items WHERE sira = 1"));
    sql(QStringLiteral("UPDATE ticker_items SET aktif = 1"));
}

}  // namespace

TEST(TickerWindow, StartUpShowsTheBannersAndTheMovingNews)
{
    Window w;
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start());

    // The news: the server's text as one item, moving.
    EXPECT_EQ(w.tickerText(), ServerTickerText());
    EXPECT_TRUE(f.kayanyazi->Active());
    EXPECT_EQ(f.kayanyazi->height(), 40);
    const QImage first = f.kayanyazi->grab().toImage();
    ASSERT_TRUE(WaitFor([&] { return f.kayanyazi->grab().toImage() != first; }, 3000));

    // The header's banner at its own proportions (409 x 100), as high as the header allows.
    ASSERT_EQ(f.GifResim1->pictureSize(), QSize(409, 100));
    EXPECT_LE(f.GifResim1->height(), f.Panel1->height());
    EXPECT_NEAR(f.GifResim1->width() * 100.0 / f.GifResim1->height(), 409, 5);
    EXPECT_TRUE(f.GifResim1->isVisible());

    // The animated banner beside the search group, clear of the busy indicators and "Başka Cari Seç".
    EXPECT_TRUE(f.RxGIFAnimator2->isVisible());
    EXPECT_TRUE(f.RxGIFAnimator2->isAnimating());
    EXPECT_EQ(f.RxGIFAnimator2->pictureSize(), QSize(400, 50));
    for (QWidget *other : std::initializer_list<QWidget *>{f.gifstokara, f.gifyeniler, f.gifkampanyali, f.gifduyuru,
                                                           f.gifekstre, f.gifoncekiler, f.gifdosyalar, f.musteritus})
        EXPECT_FALSE(f.RxGIFAnimator2->geometry().intersects(other->geometry())) << other->objectName().toStdString();

    // The bottom banner (60 high) scrolls above the news.
    EXPECT_TRUE(f.RealTimeMarquee1->isVisible());
    EXPECT_TRUE(f.RealTimeMarquee1->Active());
    EXPECT_EQ(f.RealTimeMarquee1->height(), 60);
    EXPECT_EQ(f.Panel5->height(), 100);
    EXPECT_LT(f.RealTimeMarquee1->y(), f.kayanyazi->y());
    EXPECT_EQ(w.promo->banners->bottomBanner().size(), QSize(1400, 60));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST(TickerWindow, ANotifyShowsTheChangedTextAndTheBannersAsTheyNowAre)
{
    Window w;
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start());
    const QString text = QStringLiteral(" <B>Yeni</B> fiyatlar <FONT COLOR=\"red\">yarın</FONT> geçerli");
    SetTickerText(text);
    // The banners beside the search box and along the bottom are taken away;
    // the header's banner stays when its place is empty.
    sql(QStringLiteral("CREATE TEMPORARY TABLE saved_banners AS SELECT * FROM banners"));
    sql(QStringLiteral("DELETE FROM banners"));
    ASSERT_TRUE(w.notify());
    EXPECT_EQ(w.tickerText(), text);  // the leading blank kept
    EXPECT_TRUE(f.kayanyazi->Active());
    EXPECT_FALSE(f.RxGIFAnimator2->isVisible());
    EXPECT_EQ(f.Panel5->height(), 40);
    EXPECT_FALSE(f.RealTimeMarquee1->isVisible());
    EXPECT_EQ(f.GifResim1->pictureSize(), QSize(409, 100));

    // A blank text empties the ticker, which goes on running without an item.
    SetTickerText(QStringLiteral("   "));
    sql(QStringLiteral("INSERT INTO banners SELECT * FROM saved_banners"));
    sql(QStringLiteral("DROP TABLE saved_banners"));
    ASSERT_TRUE(w.notify());
    EXPECT_EQ(f.kayanyazi->Items().Count(), 0);
    EXPECT_TRUE(f.RxGIFAnimator2->isVisible());
    EXPECT_EQ(f.Panel5->height(), 100);
    EXPECT_TRUE(f.RealTimeMarquee1->isVisible());
    RestoreTickerText();
    ASSERT_TRUE(w.notify());
    EXPECT_EQ(w.tickerText(), ServerTickerText());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST(TickerWindow, AClickOnATickerLinkOpensOnlyWebAndMailAddresses)
{
    Window w;
    TForm1 &f = w.form;
    MessageWatcher messages;
    ASSERT_TRUE(w.start());
    SetTickerText(QStringLiteral("Bağlantılar: <A HREF=\"https://www.example.com/kampanya\">web</A> - "
                                 "<A HREF=\"file:///etc/passwd\">dosya</A> - "
                                 "<A HREF=\"javascript:alert(1)\">betik</A> - "
                                 "<A HREF=\"/usr/bin/xterm\">program</A> - "
                                 "<A HREF=\"mailto:destek@example.com\">posta</A> -"));
    ASSERT_TRUE(w.notify());
    TRealTimeMarquee *m = f.kayanyazi;
    // Bring the whole item in at once and hold it, then find each link where it is drawn.
    for (int i = 0; i < 900; ++i) m->Tick();
    m->SetActive(false);
    QMap<QString, QPoint> where;
    for (int x = 0; x < m->width(); ++x) {
        QString link;
        if (m->LinkAtPoint(QPoint(x, m->height() / 2), link) && !where.contains(link))
            where.insert(link, QPoint(x + 3, m->height() / 2));
    }
    ASSERT_EQ(where.size(), 5) << QStringList(where.keys()).join(" ").toStdString();
    for (auto it = where.cbegin(); it != where.cend(); ++it) {
        QTest::mouseMove(m, it.value());
        QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, it.value());
    }
    EXPECT_EQ(w.opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/kampanya")),
                                     QUrl(QStringLiteral("mailto:destek@example.com"))}));
    EXPECT_EQ(w.promo->banners->linksRefused(), 3);
    RestoreTickerText();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST(TickerWindow, PicturesNamedByTheServersTextAreNeverReadFromThisMachine)
{
    Window w;
    TForm1 &f = w.form;
    ASSERT_TRUE(w.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kirmizi.png"));
    QImage red(30, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    SetTickerText(
        QStringLiteral("Resim: <IMG SRC=\"%1\" WIDTH=30 HEIGHT=30 /> ve <IMG SRC=\"file://%1\" />").arg(file));
    ASSERT_TRUE(w.notify());
    TMarqueeItem *item = f.kayanyazi->Items().Items(0);
    item->Prepare();
    const QImage bitmap = item->Bitmap().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_GE(bitmap.width(), 30);  // the picture keeps its place, empty
    int redPixels = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) == qRgb(255, 0, 0)) ++redPixels;
    EXPECT_EQ(redPixels, 0);
    RestoreTickerText();
}

int main(int argc, char **argv)
{
    return RunRealWindowTests(
        argc, argv, kMachine, QStringLiteral("tickertest"), [](ServerProcess *s) { g_server = s; },
        [] { PrepareWebEngine(); });
}
