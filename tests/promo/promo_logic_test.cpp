// The promotion screens' rules, without windows.

#include "promo/announcementspage.h"
#include "promo/mailform.h"
#include "promo/promologic.h"
#include "remote/mobilstokunit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarsel;

namespace {
// The Turkish locale writes the decimal part after a comma and the English one after a point, so
// the same value can be checked in both.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
}  // namespace

// Each case pins one rule of BalanceBadgeCaption: no thousands grouping, the shortest decimal form
// (0.30000000000000004 gives 0,3 and 0.00001 has no exponent), negative zero and NaN both shown as
// 0, and a twelve-digit value written out in full.
TEST(BalanceBadge, WrittenWithTheDecimalSeparatorAndWithoutGrouping)
{
    struct Case {
        double balance;
        QLocale locale;
        const char *caption;
    } cases[] = {
        {0.30000000000000004, kTurkish, "0,3=Bakiyeler"},
        {-0.0, kTurkish, "0=Bakiyeler"},
        {0.0, kTurkish, "0=Bakiyeler"},
        {1234567.5, kTurkish, "1234567,5=Bakiyeler"},
        {-250.75, kTurkish, "-250,75=Bakiyeler"},
        {18450.75, kTurkish, "18450,75=Bakiyeler"},
        {1234.5, kTurkish, "1234,5=Bakiyeler"},
        {1234567.5, kEnglish, "1234567.5=Bakiyeler"},
        {0.00001, kTurkish, "0,00001=Bakiyeler"},
        {123456789012.34, kTurkish, "123456789012,34=Bakiyeler"},
        {std::nan(""), kTurkish, "0=Bakiyeler"},
    };
    for (const Case &c : cases) EXPECT_EQ(BalanceBadgeCaption(c.balance, c.locale), QString::fromUtf8(c.caption)) << c.balance;
}

TEST(BalanceBadge, RowGivesTheFourCaptions)
{
    // The expected captions put the first, second, third and fifth values into basket, newItems,
    // campaign and balance; the fourth value, 99, is not checked here.
    const BadgeCaptions c = CaptionsForBadgeRow({0, 1, 12, 99, -250.75}, kTurkish);
    EXPECT_EQ(c.basket, "0=Sepet");
    EXPECT_EQ(c.newItems, "1=Yeni Stoklar");
    EXPECT_EQ(c.campaign, QStringLiteral("12=Kampanyalı"));
    EXPECT_EQ(c.balance, "-250,75=Bakiyeler");
}

TEST(AdvertTarget, ExactWordsSelectTabsOtherTextSearches)
{
    struct Case {
        const char *arama;
        bool campaignVisible;
        AdvertAction action;
    } cases[] = {
        {"#KAMPANYA#", true, AdvertAction::ShowCampaign},
        {"#KAMPANYA#", false, AdvertAction::None},  // user without the campaign tab
        {"#kampanya#", true, AdvertAction::Search},
        {" #KAMPANYA#", true, AdvertAction::Search},
        {"#YENİ#", true, AdvertAction::ShowNewItems},
        {"#YENİ#", false, AdvertAction::ShowNewItems},
        {"#YENI#", true, AdvertAction::Search},
        {"fren balatası", true, AdvertAction::Search},
        {"", true, AdvertAction::None},
        {"   ", true, AdvertAction::None},
        {"\t\r\n", true, AdvertAction::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdvertActionFor(QString::fromUtf8(c.arama), c.campaignVisible), c.action) << c.arama;
}

// The expectations fit a one-based position: going back needs a position of at least 2, and going
// forward needs the position to be below the count, so a count that fell under the position (3 of
// 2) or a count of 0 blocks it.
TEST(AdvertWindow, NavigationStaysWithinTheCount)
{
    EXPECT_FALSE(CanGoPrevious(1));
    EXPECT_TRUE(CanGoPrevious(2));
    EXPECT_TRUE(CanGoNext(2, 3));
    EXPECT_FALSE(CanGoNext(3, 3));
    EXPECT_FALSE(CanGoNext(3, 2));  // adverts withdrawn while the window was open
    EXPECT_FALSE(CanGoNext(1, 0));
}

// Left and right move and modifier keys alone are ignored. Every other key listed, including a
// plain letter and Return, closes the window.
TEST(AdvertWindow, KeysMoveCloseOrAreIgnored)
{
    struct Case {
        int key;
        AdvertKey action;
    } cases[] = {
        {Qt::Key_Left, AdvertKey::Previous}, {Qt::Key_Right, AdvertKey::Next},   {Qt::Key_Escape, AdvertKey::Close},
        {Qt::Key_Return, AdvertKey::Close},  {Qt::Key_A, AdvertKey::Close},      {Qt::Key_Shift, AdvertKey::Ignore},
        {Qt::Key_Control, AdvertKey::Ignore}, {Qt::Key_Alt, AdvertKey::Ignore},  {Qt::Key_Meta, AdvertKey::Ignore},
        {Qt::Key_AltGr, AdvertKey::Ignore},  {Qt::Key_CapsLock, AdvertKey::Ignore},
    };
    for (const Case &c : cases) EXPECT_EQ(AdvertKeyAction(c.key), c.action) << c.key;
}

// Digits are read in pairs, upper or lower case, and an odd last digit becomes a byte of its own,
// so "abc" gives two bytes and "7" gives one.
TEST(HexText, TwoDigitsAByteAndALastSingleDigit)
{
    struct Case {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"abc", QByteArray("\xAB\x0C", 2)},
        {"", QByteArray()},
        {"FFD8", QByteArray("\xFF\xD8", 2)},
        {"00", QByteArray(1, '\0')},
        {"7", QByteArray("\x07", 1)},
    };
    for (const Case &c : cases) EXPECT_EQ(HexTextToBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

// Every character must be a hex digit. A sign, a blank at either end, a 0x prefix or a trailing
// line break makes HexTextToBytes throw HexTextError.
TEST(HexText, AnythingButHexDigitsIsRefused)
{
    // A number parser would take " 1" and "+1" as 1.
    for (const char *bad : {"0G", " 1", "+1", "-1", "1 ", "0x", "abcg", "ab\n"})
        EXPECT_THROW(HexTextToBytes(QString::fromLatin1(bad)), HexTextError) << bad;
}

// The extension is taken after the last dot that follows the last / or \, compared without case.
// An unlisted extension such as jpeg, no extension, an empty path or a trailing dot all give icon
// 0.
TEST(DocumentIcon, ByTheLastExtensionOfTheFileName)
{
    struct Case {
        const char *path;
        int icon;
    } cases[] = {
        {"arsiv.tar.gz", 0},
        {"README", 0},
        {"C:\\Belgeler\\sunum.pptx", 5},
        {"tablo.XLS", 6},
        {"fiyat.pdf", 4},
        {"fiyat.PDF", 4},
        {"liste.xlsx", 6},
        {"resim.png", 2},
        {"resim.JPG", 2},
        {"resim.bmp", 2},
        {"form.doc", 3},
        {"form.DOCX", 3},
        {"sunum.ppt", 5},
        {"veri.mdb", 1},
        {"klasor.v2/README", 0},   // a dot in a folder is no extension
        {"C:\\eski.dir\\oku", 0},
        {"resim.jpeg", 0},
        {"", 0},
        {"nokta.", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(DocumentIconIndex(QString::fromLatin1(c.path)), c.icon) << c.path;
}

// The expected values fit 1024-byte chunks with the percentage truncated: for 2500 bytes, 1024 *
// 100 / 2500 = 40.96 gives 40, and 2048 gives 81. The last chunk always reports 100, and an empty
// file reports nothing.
TEST(DownloadProgressTest, SequenceOfChunks)
{
    EXPECT_EQ(ProgressSequence(7620), (std::vector<int>{13, 26, 40, 53, 67, 80, 94, 100}));
    EXPECT_EQ(ProgressSequence(2500), (std::vector<int>{40, 81, 100}));
    EXPECT_EQ(ProgressSequence(2048), (std::vector<int>{50, 100}));
    EXPECT_EQ(ProgressSequence(0), std::vector<int>{});
    EXPECT_EQ(ProgressSequence(1), std::vector<int>{100});
}

// Progress is capped at 100 when more bytes arrive than were announced. It is 0 for a zero or
// negative total, and it truncates, so one byte short of 50 GiB still reports 99.
TEST(DownloadProgressTest, ClampedAndSafeForLargeFiles)
{
    EXPECT_EQ(DownloadProgress(3000, 2500), 100);  // a longer stream than announced
    EXPECT_EQ(DownloadProgress(10, 0), 0);
    EXPECT_EQ(DownloadProgress(10, -5), 0);
    EXPECT_EQ(DownloadProgress(0, 100), 0);
    const qint64 big = qint64(50) * 1024 * 1024 * 1024;  // 50 GiB: 100 * received overflows 32 bits
    EXPECT_EQ(DownloadProgress(big / 2, big), 50);
    EXPECT_EQ(DownloadProgress(big - 1, big), 99);
}

TEST(SafeName, OnlyTheLastComponentWithValidCharacters)
{
    struct Case {
        const char *server;
        const char *saved;
    } cases[] = {
        {"../../kötü.sh", "kötü.sh"},
        {"C:\\x\\y.exe", "y.exe"},
        {"Fiyat Listesi Ekim.pdf", "Fiyat Listesi Ekim.pdf"},
        {"a:b*c?.pdf", "a_b_c_.pdf"},
        {"..", "belge"},
        {"", "belge"},
        {"klasor/", "belge"},
        {"  .gizli.pdf ", "gizli.pdf"},
        {"satir\nsonu.pdf", "satir_sonu.pdf"},
        {"İade Formu – Çağrı.xlsx", "İade Formu – Çağrı.xlsx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeDocumentName(QString::fromUtf8(c.server)), QString::fromUtf8(c.saved)) << c.server;
    // A 400-character name must shrink to at most 200 UTF-8 bytes, and its extension must still be
    // there after the cut.
    EXPECT_LE(SafeDocumentName(QString(400, QLatin1Char('a')) + QStringLiteral(".pdf")).toUtf8().size(), 200);
    EXPECT_TRUE(SafeDocumentName(QString(400, QLatin1Char('a')) + QStringLiteral(".pdf")).endsWith(".pdf"));
}

// The check ignores case, and a name without any extension counts as a program too.
TEST(SafeName, ProgramsAreNeverStarted)
{
    for (const char *name : {"kötü.sh", "y.exe", "Y.EXE", "kur.msi", "a.desktop", "b.AppImage", "c.bat", "README"})
        EXPECT_TRUE(IsExecutableDocument(QString::fromUtf8(name))) << name;
    for (const char *name : {"fiyat.pdf", "liste.xlsx", "resim.png", "arsiv.tar.gz", "metin.txt"})
        EXPECT_FALSE(IsExecutableDocument(QString::fromUtf8(name))) << name;
}

// Each line becomes one field, joined by commas, and \r\n splits like \n. A field with a blank,
// tab, comma or quote is quoted, with its quotes doubled. An empty middle line stays an empty
// field, but an entirely empty body is sent as two quotes.
TEST(MailBody, LinesAsDelimitedText)
{
    struct Case {
        const char *body;
        const char *sent;
    } cases[] = {
        {"a\nb c", "a,\"b c\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"x\n\ny", "x,,y"},
        {"Merhaba\nİyi çalışmalar", "Merhaba,\"İyi çalışmalar\""},
        {"a\n", "a"},            // the editor's last line break
        {"a\n\n", "a,"},         // only one trailing empty line is dropped
        {"", "\"\""},
        {"1,5", "\"1,5\""},
        {"a\r\nb", "a,b"},
        {"sekme\there", "\"sekme\there\""},
    };
    for (const Case &c : cases) EXPECT_EQ(MailBodyDelimited(QString::fromUtf8(c.body)), QString::fromUtf8(c.sent)) << c.body;
}

// The subject is checked before the body. Whitespace alone counts as blank in either field, while
// a subject with a leading blank passes.
TEST(MailBody, ChecksSubjectFirst)
{
    EXPECT_EQ(CheckMailInput("   ", "metin"), MailInputProblem::Subject);
    EXPECT_EQ(CheckMailInput("   ", ""), MailInputProblem::Subject);
    EXPECT_EQ(CheckMailInput("Konu", "\n\n \n"), MailInputProblem::Body);
    EXPECT_EQ(CheckMailInput(" Konu", "a"), MailInputProblem::None);
}

// While a refresh runs, any number of notifications collapse into one pending refresh, whatever
// spread they ask for. finish() starts the pending refresh and stays running, or it stops and
// returns false.
TEST(RefreshGateTest, NotificationsDuringARefreshCoalesceIntoOne)
{
    using S = RefreshGate::Start;
    RefreshGate g;
    EXPECT_EQ(g.notify(), S::Now);  // starts
    EXPECT_EQ(g.notify(), S::No);   // pending
    EXPECT_EQ(g.notify(), S::No);   // still one pending
    EXPECT_EQ(g.notify(500), S::No);
    EXPECT_TRUE(g.finish());        // the pending one starts
    EXPECT_TRUE(g.running());
    EXPECT_FALSE(g.finish());       // nothing more
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.notify(), S::Now);  // a later one starts at once
}

// From idle, a positive spread answers Later and waits. Notifications during the wait are folded
// into it, so nothing is pending when due() starts the run. A notification that arrives during the
// run is pending, and finish() starts it at once without a new wait.
TEST(RefreshGateTest, ASpreadWindowDelaysTheRefreshAndCoversTheNotificationsDuringIt)
{
    using S = RefreshGate::Start;
    RefreshGate g;
    EXPECT_EQ(g.notify(4000), S::Later);
    EXPECT_TRUE(g.waiting());
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.notify(4000), S::No);  // the wait covers it
    EXPECT_EQ(g.notify(0), S::No);
    g.due();
    EXPECT_TRUE(g.running());
    EXPECT_FALSE(g.pending());  // nothing came after the wait began to run
    EXPECT_EQ(g.notify(4000), S::No);
    EXPECT_TRUE(g.finish());  // one more, at once: it is already late
    EXPECT_FALSE(g.finish());
    EXPECT_FALSE(g.waiting());
    EXPECT_EQ(g.notify(0), S::Now);
}

// The draw is given window + 1 as its bound, so 0 to the window inclusive can come back. The
// result is clamped to that range, and a window of zero or less gives 0.
TEST(RefreshGateTest, TheDelayIsDrawnWithinTheWindow)
{
    EXPECT_EQ(SpreadDelayMs(0, [](int) { return 7; }), 0);
    EXPECT_EQ(SpreadDelayMs(-5, [](int) { return 7; }), 0);
    int asked = -1;
    EXPECT_EQ(SpreadDelayMs(4000, [&](int bound) {
                  asked = bound;
                  return bound - 1;
              }),
              4000);
    EXPECT_EQ(asked, 4001);
    // A drawing outside its bound is kept inside the window.
    EXPECT_EQ(SpreadDelayMs(100, [](int) { return 1000; }), 100);
    EXPECT_EQ(SpreadDelayMs(100, [](int) { return -3; }), 0);
}

// Each row carries picture hex, title and search text. A picture that fails to parse leaves that
// row with empty bytes instead of failing the whole table, and its other fields are kept.
TEST(AnnouncementsTableTest, ABadPictureLeavesOnlyItsRowWithoutOne)
{
    const DataTable t = AnnouncementsTable({{"FFD8FF", "Bir", "#YENİ#"},
                                            {"0G", "İki", "balata"},  // not hexadecimal
                                            {"", "Üç", ""}});
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.value(0, 0).toByteArray(), QByteArray("\xFF\xD8\xFF", 3));
    EXPECT_TRUE(t.value(1, 0).toByteArray().isEmpty());
    EXPECT_TRUE(t.value(2, 0).toByteArray().isEmpty());
    EXPECT_EQ(t.text(1, kAdvertTitleField), QStringLiteral("İki"));
    EXPECT_EQ(t.text(1, kAdvertSearchField), QStringLiteral("balata"));
    EXPECT_EQ(t.text(0, kAdvertSearchField), QStringLiteral("#YENİ#"));
}

// The subject is kept unchanged with its blanks. The body goes through the delimited form, so
// "a\nb c\n" becomes a,"b c". The password and kargoambar are left empty even though the card
// holds a password.
TEST(MailRequestTest, FieldsFromTheCardTypedTextAsIsAndNoPassword)
{
    TMobilCariBilgisi card;
    card.setCARIADI("Özkan Oto");
    card.setADRES1("Adres 1");
    card.setTEL1("0216");
    card.setFAX1("0217");
    card.setVERGIDAIRESI("Kadıköy");
    card.setVERGINO("123");
    card.setYETKILI("Ali");
    card.setKULLANICIADI("BAYI");
    card.setSIFRE("gizli");
    card.setMAIL("a@b.c");
    const MailRequest r = BuildMailRequest("PC-1", " Konu ", "a\nb c\n", card);
    EXPECT_EQ(r.idsi, "PC-1");
    EXPECT_EQ(r.baslik, " Konu ");
    EXPECT_EQ(r.firmaadi, QStringLiteral("Özkan Oto"));
    EXPECT_EQ(r.telefon, "0216");
    EXPECT_EQ(r.fax, "0217");
    EXPECT_EQ(r.vd, QStringLiteral("Kadıköy"));
    EXPECT_EQ(r.vn, "123");
    EXPECT_EQ(r.kullaniciadi, "BAYI");
    EXPECT_EQ(r.sifre, QString());
    EXPECT_EQ(r.kargoambar, QString());
    EXPECT_EQ(r.mail, "a@b.c");
    EXPECT_EQ(r.konu, "a,\"b c\"");
}
