// Runs the screenshot tour (scripts/tour.sh) against the demo server and
// checks that every run reached its windows and that the pictures are real
// pictures: present, of a plausible size and not of one colour.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Number of different colours in a sample grid of the picture.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    const int stepX = qMax(1, image.width() / 60), stepY = qMax(1, image.height() / 60);
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

}  // namespace

TEST(Tour, EveryRunSavesItsWindowsAsRealPictures)
{
    QTemporaryDir out;
    QProcess tour;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARSEL_BUILD"), QStringLiteral(TARSEL_BUILD_DIR));
    // Short runs at the other common screen sizes (the full runs are at 1366 x 768).
    env.insert(QStringLiteral("TOUR_SIZES"), QStringLiteral("800x600 1024x768 1920x1080"));
    tour.setProcessEnvironment(env);
    tour.setProcessChannelMode(QProcess::MergedChannels);
    tour.start(QStringLiteral("bash"), {QStringLiteral(TARSEL_TOUR_SCRIPT), out.path()});
    ASSERT_TRUE(tour.waitForStarted());
    ASSERT_TRUE(tour.waitForFinished(15 * 60 * 1000));
    const QByteArray log = tour.readAll();
    ASSERT_EQ(tour.exitCode(), 0) << log.constData();

    // Pictures every run must have reached.
    const struct {
        const char *run;
        QStringList mustHave;
    } runs[] = {
        {"BAYI",
         {"giris", "giris-dolu", "ana-pencere", "sekme-ssepet", "ana-menu", "stok-listesi-genis", "stok-listesi-dar",
          "stok-dialog", "sepet-kargo", "siparis-onay", "yeni-stoklar", "kampanyali-stoklar", "cikis-sorusu",
          "hayir-sonrasi", "acilis-reklam", "rozetler", "duyurular", "dosyalar", "dosya-indirildi", "iletisim",
          "mail-formu", "sifre-istegi"}},
        {"BAYI4", {"giris", "ana-pencere", "sekme-iletisim", "stok-dialog", "yeni-stoklar"}},
        {"SATIS", {"cari-secimi", "cari-secimi-liste", "ana-pencere", "stok-dialog", "siparis-onay", "baska-cari-sec",
                   "cari-degisti"}},
        {"TEMSILCI", {"cari-secimi", "ana-pencere"}},
        {"BILINMEYEN", {"giris", "istek-formu"}},
        {"GUNCELLEME", {"giris", "guncelleme"}},
        // The previous orders and the windows they lead to.
        {"BAYI", {"onceki-siparisler", "siparis-ayrintisi", "tum-siparisler", "stok-siparisleri"}},
        {"SATIS", {"onceki-siparisler", "siparis-ayrintisi", "tum-siparisler", "stok-siparisleri",
                   "rapor-alinan-siparisler", "rapor-alinan-siparisler-acik", "rapor-satilan-stoklar"}},
        {"TEMSILCI", {"rapor-alinan-siparisler", "rapor-satilan-stoklar"}},
        // The statement and the balances.
        {"BAYI", {"cari-ekstre", "evrak-fatura", "evrak-tahsilat", "bakiyeler", "bakiye-degistir", "bakiyeler-pencere"}},
        {"SATIS", {"cari-ekstre", "evrak-fatura", "evrak-tahsilat", "bakiyeler", "bakiye-degistir", "bakiyeler-pencere"}},
        {"TEMSILCI", {"bakiyeler", "fiyat-degistir"}},
        // Qt's own windows, in Turkish (the tour fails the run otherwise).
        {"BAYI", {"kaydet-penceresi", "duzenleme-menusu"}},
        // Every screen size: each tab reached by a click, the menu open.
        {"size-800x600", {"cari-secimi", "ana-pencere", "sekme-sstoklistesi", "sekme-ssepet", "sekme-tabdosyalar",
                          "sekme-iletisim", "ana-menu", "kaydet-penceresi", "duzenleme-menusu"}},
        {"size-1024x768", {"ana-pencere", "sekme-tabdosyalar", "sekme-iletisim", "ana-menu", "kaydet-penceresi"}},
        {"size-1920x1080", {"ana-pencere", "sekme-iletisim", "ana-menu", "kaydet-penceresi"}},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.run);
        const QDir dir(out.path() + QLatin1Char('/') + QLatin1String(r.run));
        const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        for (const QString &name : r.mustHave) {
            bool found = false;
            for (const QString &f : files)
                if (f.mid(3) == name + QStringLiteral(".png")) found = true;
            EXPECT_TRUE(found) << name.toStdString();
        }
        // The BAYI4 run has no campaign tab.
        if (QLatin1String(r.run) == QLatin1String("BAYI4")) {
            for (const QString &f : files) EXPECT_FALSE(f.contains(QStringLiteral("skampanyali")));
        }
        // The main window fills the screen of its run (less the few pixels of
        // the window's frame) and is never larger than it.
        const QString run = QLatin1String(r.run);
        if (run.startsWith(QLatin1String("size-"))) {
            const QStringList wh = run.mid(5).split(QLatin1Char('x'));
            const QSize screen(wh[0].toInt(), wh[1].toInt());
            for (const QString &f : files) {
                const QString name = f.mid(3);
                if (name != QLatin1String("ana-pencere.png") && !name.startsWith(QLatin1String("sekme-"))) continue;
                const QSize window = QImage(dir.filePath(f)).size();
                EXPECT_LE(window.width(), screen.width()) << f.toStdString();
                EXPECT_LE(window.height(), screen.height()) << f.toStdString();
                EXPECT_GE(window.width(), screen.width() - 8) << f.toStdString();
                EXPECT_GE(window.height(), screen.height() - 8) << f.toStdString();
            }
        }
        for (const QString &f : files) {
            SCOPED_TRACE(f.toStdString());
            const QImage image(dir.filePath(f));
            ASSERT_FALSE(image.isNull());
            EXPECT_GE(image.width(), 100);
            EXPECT_GE(image.height(), 50);
            EXPECT_GE(colourCount(image), 8);  // not blank
        }
    }
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
