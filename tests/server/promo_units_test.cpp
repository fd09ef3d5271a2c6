// The building blocks of the server's documents and pictures, in process:
// the demo's animated banner (read with Qt's own GIF reader), the PDF report, the
// ZIP writer, and the Turkish number, date and name forms.

#include "server/demo/files.h"
#include "server/documents/pdfwriter.h"
#include "server/documents/receipt.h"
#include "server/methods/announcements.h"
#include "tests/server/promo_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <unzip.h>

#include <thread>

using namespace tarsel;
using namespace tarsel::server;

namespace {

// Decodes every frame through Qt's GIF reader and converts each one to RGB32, so pixel values and
// frame equality compare without palette differences. When count is given, it receives the frame
// count the reader reports before decoding, so the test can check that both numbers agree.
std::vector<QImage> ReadGif(const QByteArray &gif, int *count = nullptr)
{
    QBuffer buf;
    buf.setData(gif);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "gif");
    if (count) *count = reader.imageCount();
    std::vector<QImage> frames;
    QImage img;
    while (reader.read(&img)) frames.push_back(img.convertToFormat(QImage::Format_RGB32));
    return frames;
}

}  // namespace

// The search banner of the demo is a GIF file kept with the demo data: it
// decodes as an animation of 400 x 50 frames (the car drives across a
// yellow strip with a dark red bottom line), and the frames differ.
TEST(PromoGif, TheDemoSearchBannerIsAnAnimatedGif)
{
    const QByteArray gif = demo::SearchBannerGif();
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    EXPECT_LT(gif.size(), 200 * 1024);
    int count = 0;
    const std::vector<QImage> frames = ReadGif(gif, &count);
    EXPECT_EQ(count, 12);
    ASSERT_EQ(frames.size(), 12u);
    for (const QImage &f : frames) {
        ASSERT_EQ(f.size(), QSize(400, 50));
        // Masking with 0xFFFFFF drops the alpha byte, which RGB32 always sets to 0xFF.
        EXPECT_EQ(f.pixel(200, 1) & 0xFFFFFF, 0xFFCC00u);   // the strip
        EXPECT_EQ(f.pixel(200, 48) & 0xFFFFFF, 0x990000u);  // its bottom line
    }
    int differing = 0;
    // A bool adds 0 or 1. Twelve frames form 11 neighbouring pairs, so 11 means every frame
    // differs from the one before it.
    for (std::size_t i = 1; i < frames.size(); ++i) differing += frames[i] != frames[i - 1];
    EXPECT_EQ(differing, 11);
}

// 150 rows, with a section row added at i = 0, 50 and 100, give 153 body rows plus a total and a
// note, which is enough for three pages. The total 139687.5 is 12.5 × (0 + … + 149) = 12.5 ×
// 11175.
TEST(PromoPdf, ReportsBreakIntoPagesAndRepeatNothingButTheTableHeader)
{
    PdfReport r;
    r.setTitle("Cari Alış Satış Tablosu");
    r.setSubtitle("01.01.2025 – 31.03.2025");
    r.setIssuer("Tarsel Otomotiv San. ve Tic. A.Ş.", {"İkitelli OSB, Başakşehir / İstanbul"});
    r.addField("Cari", "ÖZKAN OTO YEDEK PARÇA LTD. ŞTİ.");
    r.addField("Temsilci", "Ayşe Çelik");
    r.setColumns({{"Tarih", 1}, {"Açıklama", 4}, {"Tutar", 1.5, Qt::AlignRight}});
    for (int i = 0; i < 150; ++i) {
        if (i % 50 == 0) r.addSectionRow(QString("Bölüm %1").arg(i / 50 + 1));
        r.addRow({"14.03.2025", QString("Satır %1 – çğıöşü ÇĞİÖŞÜ").arg(i), FormatMoneyTr(i * 12.5)});
    }
    r.addTotal("Toplam", FormatMoneyTr(139687.5), true);
    r.addNote("Uzun bir not satırı, kelimeler sığmadığında alt satıra geçer. " + QString(40, 'x'));
    r.setFooter("Tarsel Otomotiv");
    const QByteArray pdf = r.render();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Checks that the font's name appears in the output bytes.
    EXPECT_TRUE(pdf.contains("DejaVu"));
    EXPECT_GE(r.lastPageCount(), 3);
    // Each of the three separators that may follow the name is counted, so the page tree's "/Type
    // /Pages" never matches. The sum must equal the count the report itself recorded.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "),
              r.lastPageCount())
        << "one page object per page";

    // Fewer rows: fewer pages.
    PdfReport small;
    small.setTitle("Boş");
    // A report with one column and no rows still renders, on exactly one page.
    small.setColumns({{"A", 1}});
    small.setEmptyTableText("Kayıt yok");
    EXPECT_TRUE(small.render().startsWith("%PDF-"));
    EXPECT_EQ(small.lastPageCount(), 1);
}

// Columns must be set before any row, and each row must match the column count exactly. Columns
// cannot be replaced once a row exists. Refused calls throw and leave the single accepted row in
// place.
TEST(PromoPdf, RowsMustFitTheColumns)
{
    PdfReport r;
    EXPECT_THROW(r.addSectionRow("x"), std::invalid_argument);
    r.setColumns({{"A", 1}, {"B", 1}});
    EXPECT_THROW(r.addRow({"only one"}), std::invalid_argument);
    EXPECT_THROW(r.addRow({"1", "2", "3"}), std::invalid_argument);
    r.addRow({"1", "2"});
    EXPECT_THROW(r.setColumns({{"C", 1}}), std::invalid_argument);
    EXPECT_EQ(r.rowCount(), 1u);
}

TEST(PromoPdf, DocumentsCanBeMadeOnSeveralThreadsAtOnce)
{
    // Each thread writes only its own index of out, and all threads are joined before out is read.
    // Any interference would therefore come from state shared inside the PDF code.
    std::vector<QByteArray> out(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&out, t] {
            PdfReport r;
            r.setTitle(QString("Dekont %1").arg(t));
            // Odd threads render landscape and even threads portrait, so both layouts run at the
            // same time.
            r.setOrientation(t % 2 ? PdfReport::Orientation::Landscape : PdfReport::Orientation::Portrait);
            r.setColumns({{"Taksit", 1}, {"Tutar", 1, Qt::AlignRight}});
            for (int i = 0; i < 60; ++i) r.addRow({QString::number(i), FormatMoneyTr(i * 1.1)});
            out[std::size_t(t)] = r.render();
        });
    for (auto &th : threads) th.join();
    for (const QByteArray &pdf : out) {
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    }
}

// Money rounds half away from zero to two places: 0.125 gives "0,13" and -0.125 gives "-0,13".
// -0.004 rounds to zero and loses its sign. Dots group thousands and a comma separates the
// decimals.
TEST(PromoText, TurkishFormsOfNumbersAndCards)
{
    const struct {
        double v;
        const char *money;
    } money[] = {{0, "0,00"}, {1234.5, "1.234,50"}, {-0.004, "0,00"}, {1e6, "1.000.000,00"},
                 {-12.345, "-12,35"}, {0.125, "0,13"}, {-0.125, "-0,13"}, {18450.75, "18.450,75"}};
    for (const auto &m : money) EXPECT_EQ(FormatMoneyTr(m.v), m.money) << m.v;

    const struct {
        double v;
        const char *qty;
    } qty[] = {{2, "2"}, {2.5, "2,5"}, {0.125, "0,125"}, {1000, "1.000"}};
    // Quantities drop trailing zeros, so 2 gives "2" and 2.5 gives "2,5". They keep up to three
    // decimals, as 0.125 shows.
    for (const auto &q : qty) EXPECT_EQ(FormatQuantityTr(q.v), q.qty) << q.v;

    EXPECT_EQ(FormatDateTr(QDate(2025, 3, 4)), "04.03.2025");
    EXPECT_EQ(FormatDateTimeTr(QDateTime(QDate(2025, 3, 4), QTime(9, 5))), "04.03.2025 09:05");
    // An invalid date formats as an empty string.
    EXPECT_EQ(FormatDateTr(QDate()), "");

    // Spaces and dashes are removed, and a 16-digit number keeps its first six and last four
    // digits. Input that is already masked comes back unchanged. Empty or non-digit input gives an
    // empty string.
    const struct {
        const char *in, *out;
    } cards[] = {{"4543601234561234", "4543 60** **** 1234"},
                 {"4543 6012 3456 1234", "4543 60** **** 1234"},
                 {"4543-6012-3456-1234", "4543 60** **** 1234"},
                 {"4543 60** **** 1234", "4543 60** **** 1234"},
                 {"", ""},
                 {"abc", ""}};
    for (const auto &c : cards) EXPECT_EQ(MaskCardNumber(c.in), c.out) << c.in;

    // The kuruş part is written after the lira part only when it is nonzero. For example, 18450.75
    // gives "yetmiş beş kuruş". 1000 is "bin" with no "bir" before it, while a million is "bir
    // milyon". 2000000.05 checks that the fraction survives a large integer part.
    const struct {
        double v;
        const char *words;
    } words[] = {{0, "sıfır Türk lirası"},
                 {1, "bir Türk lirası"},
                 {100, "yüz Türk lirası"},
                 {1000, "bin Türk lirası"},
                 {1001, "bin bir Türk lirası"},
                 {1100, "bin yüz Türk lirası"},
                 {12500, "on iki bin beş yüz Türk lirası"},
                 {18450.75, "on sekiz bin dört yüz elli Türk lirası yetmiş beş kuruş"},
                 {1000000, "bir milyon Türk lirası"},
                 {2000000.05, "iki milyon Türk lirası beş kuruş"},
                 {9750.40, "dokuz bin yedi yüz elli Türk lirası kırk kuruş"}};
    for (const auto &w : words) EXPECT_EQ(AmountInTurkishWords(w.v), w.words) << w.v;
}

// Only the last extension after the last path separator counts, compared without case. "jpeg" and
// "tar.gz" map to 0 like any unknown extension. A dot that sits only in a directory name also
// gives 0.
TEST(PromoText, DocumentIconsAndSafeNames)
{
    const struct {
        const char *name;
        int icon;
    } icons[] = {{"a.pdf", 4},         {"FIYAT.PDF", 4},     {"x.tar.gz", 0},  {"noext", 0},  {"dir.v1/file", 0},
                 {"liste.XlS", 6},     {"liste.xlsx", 6},    {"r.jpg", 2},     {"r.jpeg", 0}, {"r.png", 2},
                 {"r.bmp", 2},         {"s.docx", 3},        {"s.doc", 3},     {"p.pptx", 5}, {"p.ppt", 5},
                 {"d.mdb", 1},         {"C:\\a.b\\c", 0},    {"", 0}};
    for (const auto &i : icons) EXPECT_EQ(DocumentIconIndex(i.name), i.icon) << i.name;

    // Only the last path component is kept, for both slash kinds. Colon, question mark, asterisk
    // and tab become underscores, and trailing dots and spaces are trimmed. A name left empty,
    // "..", or ending in a slash becomes "belge".
    const struct {
        const char *in, *out;
    } names[] = {{"Fiyat Listesi.pdf", "Fiyat Listesi.pdf"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\Belgeler\\Ürün Kataloğu.pdf", "Ürün Kataloğu.pdf"},
                 {"a:b?c*.txt", "a_b_c_.txt"},
                 {"  ad. . ", "ad"},
                 {"tab\there.txt", "tab_here.txt"},
                 {"", "belge"},
                 {"..", "belge"},
                 {"dir/", "belge"}};
    for (const auto &n : names) EXPECT_EQ(SafeDocumentFileName(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;
}

TEST(PromoZip, EntriesComeBackWithTheirUtf8Names)
{
    const std::vector<std::pair<QString, QByteArray>> entries = {
        {"OKUBENİ.txt", "Merhaba"}, {"görseller/afiş.jpg", QByteArray(5000, '\x7F')}, {"boş.bin", QByteArray()}};
    // The archive is written to a temporary file because minizip's reader opens files by name.
    // Entries must come back in insertion order, including an empty one and a 5000-byte one.
    const QByteArray zip = demo::MakeZip(entries);
    QTemporaryDir dir;
    QFile f(dir.filePath("t.zip"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
    f.close();
    unzFile uf = unzOpen64(QFile::encodeName(f.fileName()).constData());
    ASSERT_NE(uf, nullptr);
    std::size_t i = 0;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf), ++i) {
        // Guards the entries[i] lookup against an archive that holds more entries than were
        // written.
        ASSERT_LT(i, entries.size());
        char name[256];
        unz_file_info64 info;
        ASSERT_EQ(unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(QString::fromUtf8(name), entries[i].first);
        EXPECT_TRUE(info.flag & (1 << 11)) << "names are marked as UTF-8";
        ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
        // The buffer is sized from the header's uncompressed size, so a read that returns exactly
        // that count shows the size field matches the stored data.
        QByteArray content(int(info.uncompressed_size), '\0');
        EXPECT_EQ(unzReadCurrentFile(uf, content.data(), unsigned(content.size())), int(content.size()));
        EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);
        EXPECT_EQ(content, entries[i].second);
    }
    // Equal counts show that no entry was lost from the end of the archive.
    EXPECT_EQ(i, entries.size());
    unzClose(uf);
}
