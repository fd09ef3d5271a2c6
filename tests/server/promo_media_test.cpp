// Opening adverts, banners, the ticker text and the documents tab, through
// the client proxy against a real tarsel-server (SQLite; PostgreSQL too when
// TARSEL_TEST_PG is set).

#include "tests/server/promo_support.h"
#include "server/base/password.h"
#include "tests/support/bytes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unzip.h>

#include <set>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// Checks the promotional-media server methods through the client p() of the DemoServerTest
// fixture, once per database backend. Each test compares what the client reports with the bytes
// and rows it actually returns. Several tests insert rows straight into the server's database with
// OpenDatabase to see the methods react, then delete or deactivate them. Local helpers detect
// picture formats with QImageReader, list and fully inflate ZIP entries with minizip, and check
// ticker markup with a small scanner. The last test uses a second server started without data and
// signs in as a staff user it adds itself.
class PromoMedia : public DemoServerTest {};

// A server without data has no users, so nobody could sign in: one sales
// staff user (KASA, password 1234, machine DEMO-KASA) is added to its
// database, and its session answered.
QByteArray StaffSessionOnEmpty(const ServerProcess &empty)
{
    auto db = OpenDatabase(empty);
    // Rows are added only while KASA is absent, so repeated calls on the same empty server neither
    // duplicate the user nor repeat the machine id.
    if (db->scalar("SELECT COUNT(*) FROM users WHERE adi = 'KASA'").toInt() == 0) {
        // std::size_t(8) << 20 is 8388608.
        const server::PasswordCost cheap{1, std::size_t(8) << 20};  // only a test's password
        db->exec("INSERT INTO users (adi, sifre, aktif, musteri_tipi) VALUES ('KASA', ?, 1, 1)",
                 {QString::fromLatin1(server::HashPassword(QStringLiteral("1234"), cheap))});
        // The machine is tied to KASA by selecting KASA's sirano in the same statement.
        db->exec("INSERT INTO machines (bilgisayar_id, sirano) "
                 "SELECT 'DEMO-KASA', sirano FROM users WHERE adi = 'KASA'");
    }
    return SessionOf(empty, QStringLiteral("KASA"));
}

// The picture format Qt recognises in bytes ("jpeg", "png", "gif", "bmp").
QByteArray FormatOf(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    // Returns an empty byte array when Qt recognises no picture format in the bytes.
    return QImageReader::imageFormat(&buf);
}

struct Advert {
    int siraNo;
    QString resim, baslik, arama;
};

// Names of the entries of a ZIP archive (read with minizip).
std::set<QString> ZipEntries(const QByteArray &zip)
{
    // minizip opens archives by path, so the bytes go to a temporary file first. A failed write
    // gives an empty set. An entry that fails to open, read or close stops the loop, and the names
    // collected so far are returned.
    QTemporaryDir dir;
    const QString path = dir.filePath("z.zip");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(zip) != zip.size()) return {};
    f.close();
    std::set<QString> names;
    unzFile uf = unzOpen64(QFile::encodeName(path).constData());
    if (!uf) return names;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // Every entry must inflate with a matching CRC.
        if (unzOpenCurrentFile(uf) != UNZ_OK) break;
        char buf[4096];
        // The whole entry must be read, because minizip reports a CRC mismatch only when an entry
        // read to its end is closed.
        while (unzReadCurrentFile(uf, buf, sizeof buf) > 0) {
        }
        if (unzCloseCurrentFile(uf) != UNZ_OK) break;  // CRC error
        names.insert(QString::fromUtf8(name));
    }
    unzClose(uf);
    return names;
}

// Checks a ticker text against the markup rules of the ticker's own HTML
// engine: tags of letters and digits, closing tags matching the open one,
// attributes name=value (quoted or not), entities by name or number.
bool WellFormedTickerHtml(const QString &s, QString *why)
{
    static const std::set<QString> entities = {
        "nbsp", "copy",  "reg",   "trade",  "sup1",  "sup2",   "sup3", "quot",  "amp",   "lt",    "gt",   "ndash",
        "mdash", "lsquo", "rsquo", "ldquo", "rdquo", "bull",   "dagger", "Dagger", "prime", "Prime", "lsaquo",
        "rsaquo", "tilde", "circ", "spades", "clubs", "hearts", "diams", "loz",   "larr",  "rarr",  "uarr", "darr",
        "harr",  "not",   "frac14", "frac12", "frac34", "plusmn", "laquo", "raquo", "deg", "ordf", "ordm", "iexcl",
        "iquest", "euro", "cent",  "pound",  "yen",   "curren", "sect", "para",  "macr",  "middot", "micro",
        "times", "divide"};
    // Stack of open tag names, upper-cased, innermost last.
    std::vector<QString> open;
    qsizetype i = 0;
    // Records the message with the current position and returns false, so each check can end the
    // scan in one statement.
    auto fail = [&](const QString &m) {
        *why = m + QStringLiteral(" at %1").arg(i);
        return false;
    };
    // Reads a run of letters and digits from i. It returns an empty string when the character at i
    // is neither.
    auto name = [&] {
        const qsizetype b = i;
        while (i < s.size() && s[i].isLetterOrNumber()) ++i;
        return s.mid(b, i - b);
    };
    while (i < s.size()) {
        // A line break anywhere fails, because the ticker text must be one line.
        if (s[i] == '\n' || s[i] == '\r') return fail("line break");
        if (s[i] == '&') {
            // Only text up to the next ';' is checked. Names starting with '#' pass, a named
            // entity must be in the set, and text containing a space is treated as a bare
            // ampersand, so "A & B; C" passes while "&foo;" fails. i moves on by one character, so
            // an entity's letters are then scanned as plain text.
            const qsizetype semi = s.indexOf(';', i);
            if (semi > i) {
                const QString e = s.mid(i + 1, semi - i - 1);
                if (!e.startsWith('#') && !entities.count(e) && !e.contains(' '))
                    return fail("unknown entity &" + e + ";");
            }
            ++i;
            continue;
        }
        if (s[i] != '<') {
            ++i;
            continue;
        }
        ++i;
        const bool closing = i < s.size() && s[i] == '/';
        if (closing) ++i;
        // Tag names are compared upper-cased, so "<b>x</B>" is well formed. A '<' followed by a
        // non-letter, as in "< 5", fails with an empty tag name.
        const QString tag = name().toUpper();
        if (tag.isEmpty()) return fail("empty tag name");
        if (closing) {
            if (i >= s.size() || s[i] != '>') return fail("closing tag not ended");
            // A closing tag must match the innermost open tag, so "<B><I></B>" fails at "</B>".
            if (open.empty() || open.back() != tag) return fail("</" + tag + "> does not close the open tag");
            open.pop_back();
            ++i;
            continue;
        }
        while (i < s.size() && s[i] == ' ') ++i;
        // Each attribute is a name, optionally followed by '=' and a value. A quoted value runs to
        // the same quote character, and an unquoted one runs to the next space or '>'. The loop
        // stops at '>' or '/'.
        while (i < s.size() && s[i] != '>' && s[i] != '/') {
            if (name().isEmpty()) return fail("empty attribute name");
            if (i < s.size() && s[i] == '=') {
                ++i;
                if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                    const qsizetype end = s.indexOf(s[i], i + 1);
                    if (end < 0) return fail("unterminated quote");
                    i = end + 1;
                } else {
                    while (i < s.size() && s[i] != ' ' && s[i] != '>') ++i;
                }
            }
            while (i < s.size() && s[i] == ' ') ++i;
        }
        if (i >= s.size()) return fail("tag not ended");
        // A '/' must be followed directly by '>'. A self-closing tag is never pushed onto the
        // stack.
        if (s[i] == '/') {
            if (i + 1 >= s.size() || s[i + 1] != '>') return fail("bad self-closing tag");
            i += 2;
        } else {
            open.push_back(tag);
            ++i;
        }
    }
    if (!open.empty()) return fail("<" + open.back() + "> left open");
    return true;
}

}  // namespace

TEST_P(PromoMedia, AdvertCountMatchesTheSeriesAndEachPictureIsAJpeg)
{
    // The count, the whole series and the adverts fetched one by one must all agree.
    const qint32 count = p().AcilisReklamAdet();
    std::vector<Advert> all;
    {
        const TAcilisEkranlariki *series = p().AcilisEkranlarVer2();
        ASSERT_NE(series, nullptr);
        // The fields are copied into Advert so that later calls to p() can be compared against
        // them.
        for (const TAcilisEkran &e : series->Ekranlar()) all.push_back({e.SiraNo(), e.Resim(), e.Baslik(), e.Arama()});
    }
    EXPECT_GE(count, 3);
    ASSERT_EQ(int(all.size()), count);
    std::set<QString> targets;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // One by one (counted from 0), the same adverts in the same order.
        const TAcilisEkran *one = p().AcilisREklamVer(i);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->SiraNo(), all[i].siraNo);
        EXPECT_EQ(one->Baslik(), all[i].baslik);
        EXPECT_EQ(one->Arama(), all[i].arama);
        EXPECT_EQ(one->Resim(), all[i].resim);
        EXPECT_FALSE(all[i].baslik.isEmpty());
        targets.insert(all[i].arama);
        // Two hexadecimal digits per byte, no separators.
        const QString hex = all[i].resim;
        ASSERT_FALSE(hex.isEmpty());
        // An even length follows from two hexadecimal digits per byte.
        EXPECT_EQ(hex.size() % 2, 0);
        EXPECT_TRUE(QRegularExpression("^[0-9A-Fa-f]+$").match(hex).hasMatch());
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        EXPECT_EQ(FormatOf(bytes), "jpeg") << "the advert window decodes the picture as JPEG";
        QImage img;
        ASSERT_TRUE(img.loadFromData(bytes));
        EXPECT_EQ(img.size(), QSize(600, 400));
    }
    // Every kind of click target is in the demo.
    EXPECT_TRUE(targets.count("#KAMPANYA#"));
    EXPECT_TRUE(targets.count("#YENİ#"));
    EXPECT_TRUE(targets.count(""));
    EXPECT_GE(targets.size(), 4u);

    // count itself is one past the last index. Each bad index appears in the error together with
    // the total, for example sıra -1, toplam 3 when there are three adverts.
    for (qint32 bad : {count, -1, 1000}) {
        EXPECT_EQ(QString::fromStdString(ErrorOf([&] { p().AcilisREklamVer(bad); })),
                  QStringLiteral("Açılış reklamı bulunamadı (sıra %1, toplam %2)").arg(bad).arg(count));
    }
}

TEST_P(PromoMedia, OnlyActiveAdvertsInsideTheirDatesAreShown)
{
    auto db = OpenDatabase(*srv_);
    const qint32 before = p().AcilisReklamAdet();
    const QDate today = QDate::currentDate();
    // day(n) is the ISO date n days from today. open is a null string, stored as NULL, which means
    // no bound on that side.
    auto day = [&](int offset) { return QVariant(today.addDays(offset).toString(Qt::ISODate)); };
    const QVariant open(QMetaType::fromType<QString>());
    const struct {
        const char *title;
        int active;
        QVariant from, to;
        bool shown;
    } cases[] = {
        {"pasif", 0, open, open, false},       {"süresi geçmiş", 1, day(-10), day(-1), false},
        {"henüz başlamamış", 1, day(1), open, false}, {"bugün biten", 1, day(-3), day(0), true},
        {"bugün başlayan", 1, day(0), day(5), true},
    };
    std::vector<qint64> added;
    int shown = 0;
    for (const auto &c : cases) {
        QSqlQuery q = db->exec("INSERT INTO opening_adverts (sira, baslik, arama, resim, resim_turu, aktif, "
                               "baslangic, bitis) VALUES (5000, ?, '', ?, 'jpeg', ?, ?, ?) RETURNING sirano",
                               {QString::fromUtf8(c.title), QByteArray("\xFF\xD8\xFF\xD9", 4), c.active, c.from, c.to});
        ASSERT_TRUE(q.next());
        added.push_back(q.value(0).toLongLong());
        shown += c.shown;
    }
    EXPECT_EQ(p().AcilisReklamAdet(), before + shown);
    std::set<QString> titles;
    for (const TAcilisEkran &e : p().AcilisEkranlarVer2()->Ekranlar()) titles.insert(e.Baslik());
    for (const auto &c : cases) EXPECT_EQ(titles.count(QString::fromUtf8(c.title)), c.shown ? 1u : 0u) << c.title;
    // The added ones come last (sira 5000), in entry order.
    EXPECT_EQ(p().AcilisREklamVer(before)->Baslik(), "bugün biten");
    // The added rows are removed by their ids, so the count returns to its value before the test.
    for (qint64 id : added) db->exec("DELETE FROM opening_adverts WHERE sirano = ?", {id});
    EXPECT_EQ(p().AcilisReklamAdet(), before);
}

TEST_P(PromoMedia, BannersArePicturesOfTheirPlacesWithTheAnnouncedSize)
{
    const struct {
        const char *name;
        // Each fetch returns a device to read the picture from and writes the announced size into
        // its argument.
        std::function<QIODevice *(qint64 &)> fetch;
        QByteArray format;
    } banners[] = {
        {"BannerResimVer", [&](qint64 &s) { return p().BannerResimVer(s); }, "png"},
        {"BannerResimVer2", [&](qint64 &s) { return p().BannerResimVer2(s); }, "gif"},
        {"BannerResimVer3", [&](qint64 &s) { return p().BannerResimVer3(s); }, "bmp"},
    };
    for (const auto &b : banners) {
        SCOPED_TRACE(b.name);
        qint64 size = -1;
        const QByteArray bytes = ReadAll(b.fetch(size));
        // The announced size must equal the number of bytes actually read.
        EXPECT_EQ(size, bytes.size());
        ASSERT_GT(bytes.size(), 10);
        EXPECT_EQ(FormatOf(bytes), b.format);
        QImage img;
        ASSERT_TRUE(img.loadFromData(bytes));
        // Every banner must be wider than it is tall.
        EXPECT_GT(img.width(), img.height());
        if (b.format == "gif") {
            // An animation: several frames, each readable.
            QBuffer buf;
            buf.setData(bytes);
            buf.open(QIODevice::ReadOnly);
            QImageReader reader(&buf);
            // The GIF must hold several frames of the same size, all readable, and QMovie must
            // accept it as well.
            EXPECT_GT(reader.imageCount(), 1);
            int frames = 0;
            QImage frame;
            while (reader.read(&frame)) {
                EXPECT_EQ(frame.size(), img.size());
                ++frames;
            }
            EXPECT_EQ(frames, reader.imageCount());
            QBuffer movieBuf;
            movieBuf.setData(bytes);
            QMovie movie(&movieBuf, "gif");
            EXPECT_TRUE(movie.isValid());
            EXPECT_GT(movie.frameCount(), 1);
        }
        if (b.format == "bmp") EXPECT_EQ(img.height(), 60);
    }
}

TEST_P(PromoMedia, TickerTextIsOneLineOfMarkupTheTickerUnderstands)
{
    const QString text = p().KayanYaziGetir();
    ASSERT_FALSE(text.trimmed().isEmpty());
    QString why;
    EXPECT_TRUE(WellFormedTickerHtml(text, &why)) << why.toStdString() << "\n" << text.toStdString();
    // Four items give three separators.
    EXPECT_EQ(text.count("&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;"), 3) << "four items, three separators";
    EXPECT_TRUE(text.contains("<B>"));
    EXPECT_TRUE(text.contains("<FONT COLOR="));

    // An inactive item drops out; a blank one adds no separator.
    auto db = OpenDatabase(*srv_);
    db->exec("INSERT INTO ticker_items (sira, metin, aktif) VALUES (9000, 'GİZLİ', 0)");
    db->exec("INSERT INTO ticker_items (sira, metin, aktif) VALUES (9001, '   ', 1)");
    // An inactive item and a whitespace-only active item must leave the text exactly as before.
    EXPECT_EQ(p().KayanYaziGetir(), text);
    db->exec("DELETE FROM ticker_items WHERE sira IN (9000, 9001)");
}

TEST_P(PromoMedia, DocumentsAreRealFilesOfTheirTypes)
{
    const DataTable list = p().DosyaListesi2();
    // The list must carry these columns before any row is checked.
    for (const char *c : {"SIRANO", "ACIKLAMA", "DOSYAYOL", "TUR", "ILERI"}) ASSERT_GE(list.indexOf(c), 0) << c;
    ASSERT_GE(list.rowCount(), 6u);
    const struct {
        const char *ext;
        int icon;
        QByteArray magic;
        const char *innerPart;  // an entry the ZIP-based formats must hold
    } types[] = {
        {".pdf", 4, "%PDF-", nullptr},
        {".xlsx", 6, "PK\x03\x04", "xl/workbook.xml"},
        {".docx", 3, "PK\x03\x04", "word/document.xml"},
        {".zip", 0, "PK\x03\x04", nullptr},
        {".jpg", 2, QByteArray("\xFF\xD8\xFF", 3), nullptr},
        {".png", 2, "\x89PNG", nullptr},
        {".txt", 0, "\xEF\xBB\xBF", nullptr},
    };
    std::set<QString> seen;
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        const QString file = list.text(r, "DOSYAYOL");
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(list.text(r, "ACIKLAMA").isEmpty());
        EXPECT_EQ(list.int32(r, "ILERI"), 0);
        qint64 size = -1;
        QString name;
        const QByteArray bytes = ReadAll(p().BelgeIndir(list.int32(r, "SIRANO"), size, name));
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(name, file);
        // The listed BOYUT, the announced size and the downloaded byte count must all be equal.
        EXPECT_EQ(list.number(r, "BOYUT"), double(bytes.size()));
        for (const auto &t : types) {
            if (!file.endsWith(t.ext, Qt::CaseInsensitive)) continue;
            seen.insert(t.ext);
            EXPECT_EQ(list.int32(r, "TUR"), t.icon);
            EXPECT_TRUE(bytes.startsWith(t.magic));
            // Every format starting with "PK" must be a readable ZIP whose entries all inflate,
            // and xlsx and docx must hold their main part.
            if (t.magic.startsWith("PK")) {
                const std::set<QString> entries = ZipEntries(bytes);
                EXPECT_FALSE(entries.empty()) << "not a readable ZIP archive";
                if (t.innerPart) EXPECT_TRUE(entries.count(t.innerPart)) << t.innerPart;
            }
            if (QByteArray(t.ext) == ".jpg" || QByteArray(t.ext) == ".png") EXPECT_FALSE(QImage::fromData(bytes).isNull());
            if (QByteArray(t.ext) == ".txt") EXPECT_TRUE(QString::fromUtf8(bytes).contains("TARSEL"));
        }
    }
    // Six of the seven extensions must appear among the documents.
    EXPECT_GE(seen.size(), 6u) << "documents of several types";
}

TEST_P(PromoMedia, ALargeDocumentArrivesIntactUnderASafeName)
{
    // 2 MB and a few bytes of every value, under a name that tries to leave
    // the desktop folder.
    const QByteArray content = tarsel::test::IncompressibleBytes(2 * 1024 * 1024 + 3);
    auto db = OpenDatabase(*srv_);
    QSqlQuery q = db->exec("INSERT INTO documents (sira, aciklama, dosya_adi, icerik, boyut) "
                           "VALUES (999, 'Büyük arşiv', '../gizli\\Fiyat:Listesi?.bin', ?, ?) RETURNING sirano",
                           {content, qint64(content.size())});
    ASSERT_TRUE(q.next());
    const int sirano = q.value(0).toInt();
    q.finish();

    const DataTable list = p().DosyaListesi2();
    bool listed = false;
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        if (list.int32(r, "SIRANO") != sirano) continue;
        listed = true;
        // The name loses everything up to its last '/' or '\', and ':' and '?' become '_'.
        // "../gizli\Fiyat:Listesi?.bin" therefore becomes "Fiyat_Listesi_.bin".
        EXPECT_EQ(list.text(r, "DOSYAYOL"), "Fiyat_Listesi_.bin");
        // An unknown extension like .bin gets icon code 0.
        EXPECT_EQ(list.int32(r, "TUR"), 0);
        EXPECT_EQ(r, list.rowCount() - 1) << "sira 999 lists it last";
    }
    EXPECT_TRUE(listed);

    qint64 size = -1;
    QString name;
    const QByteArray got = ReadAll(p().BelgeIndir(sirano, size, name));
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(name, "Fiyat_Listesi_.bin");
    ASSERT_EQ(got.size(), content.size());
    // The hash check and the byte comparison both confirm that every byte arrived unchanged.
    EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
              QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    EXPECT_TRUE(got == content);

    // Withdrawn: no longer listed nor downloadable.
    db->exec("UPDATE documents SET aktif = 0 WHERE sirano = ?", {sirano});
    EXPECT_EQ(QString::fromStdString(ErrorOf([&] { p().BelgeIndir(sirano, size, name); })),
              QStringLiteral("Belge bulunamadı (sıra no %1)").arg(sirano));
    const DataTable after = p().DosyaListesi2();
    for (std::size_t r = 0; r < after.rowCount(); ++r) EXPECT_NE(after.int32(r, "SIRANO"), sirano);
}

TEST_P(PromoMedia, AServerWithoutDataAnswersEmptyButNotWrong)
{
    ServerProcess &empty = EmptyServer(GetParam());
    // The empty server is chosen for the current backend and has no users of its own, so the
    // session comes from the staff user added here.
    auto conn = ConnectTo(empty, StaffSessionOnEmpty(empty));
    TServerMethods1Client e(*conn);
    const struct {
        const char *name;
        std::function<QIODevice *(qint64 &)> fetch;
    } banners[] = {{"BannerResimVer", [&](qint64 &s) { return e.BannerResimVer(s); }},
                   {"BannerResimVer2", [&](qint64 &s) { return e.BannerResimVer2(s); }},
                   {"BannerResimVer3", [&](qint64 &s) { return e.BannerResimVer3(s); }}};
    for (const auto &b : banners) {
        qint64 size = -1;
        EXPECT_TRUE(ReadAll(b.fetch(size)).isEmpty()) << b.name;
        // With no banner stored, each method returns no bytes and announces size 0.
        EXPECT_EQ(size, 0) << b.name;
    }
    EXPECT_EQ(e.KayanYaziGetir(), "");
    EXPECT_EQ(e.AcilisReklamAdet(), 0);
    const TAcilisEkranlariki *none = e.AcilisEkranlarVer2();
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->Ekranlar().empty());
    EXPECT_EQ(QString::fromStdString(ErrorOf([&] { e.AcilisREklamVer(0); })),
              "Açılış reklamı bulunamadı (sıra 0, toplam 0)");
    const DataTable docs = e.DosyaListesi2();
    EXPECT_EQ(docs.rowCount(), 0u);
    // Even with no rows, the document list still carries its columns.
    EXPECT_GE(docs.indexOf("DOSYAYOL"), 0);
    EXPECT_EQ(ErrorOf([&] { e.CariEkstreVer(1201); }), "Cari hesap bulunamadı (1201)");
    // Nobody is behind the demo machine here: no sign-in from it, and the
    // one card there is, the signed-in user's, names no account.
    auto stranger = ConnectTo(empty);
    // stranger has no session, and the empty server has no BAYI user, so signing in from the test
    // machine is refused.
    EXPECT_EQ(stranger->SignIn(kTestMachine, QStringLiteral("BAYI"), QStringLiteral("1234")).verdict,
              SignInAnswer::Verdict::Refused);
    const TMobilCariBilgisi *card = e.MobilCariBilgisiGetir(0, kTestMachine);
    ASSERT_NE(card, nullptr);
    // The card is that of the signed-in user KASA. It has account number 0 because a staff user
    // has no account.
    EXPECT_EQ(card->KULLANICIADI(), "KASA");
    EXPECT_EQ(card->CARINO(), 0);
    EXPECT_EQ(card->BILGISAYARID(), "DEMO-KASA");
    EXPECT_EQ(e.SanalposSiranoVer(1), 0);
}

// The suite runs once per backend, and BackendName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Databases, PromoMedia, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);
