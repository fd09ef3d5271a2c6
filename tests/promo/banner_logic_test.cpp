// The rules of the banners and the news ticker: which ticker links open,
// the ticker's item for a text, the bottom banner's picture, picture sizes.

#include "promo/bannerlogic.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace tarsel;

// Only http and https links with a host, and mailto links with an address, open. Surrounding
// spaces are ignored, and letter case in the scheme does not matter.
TEST(TickerLinks, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char *link;
        bool opens;
    } cases[] = {
        {"http://www.tarselotomotiv.com.tr/kampanya", true},
        {"https://www.tarselotomotiv.com.tr/", true},
        {"HTTPS://WWW.TARSELOTOMOTIV.COM.TR/", true},
        {"  https://example.com/a?b=1&c=2  ", true},
        {"mailto:siparis@tarselotomotiv.com.tr", true},
        {"file:///etc/passwd", false},
        {"FILE:///C:/Windows/System32/calc.exe", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\System32\\cmd.exe", false},
        {"kampanya.html", false},
        {"//example.com/a", false},
        {"ftp://example.com/a", false},
        {"smb://server/share", false},
        {"data:text/html,<b>x</b>", false},
        {"http:///nohost", false},
        {"https://", false},
        {"mailto:", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\n/x", false},
        {"", false},
    };
    // Streaming the link makes a failing case name itself.
    for (const Case &c : cases) {
        const std::optional<QUrl> url = OpenableTickerLink(QString::fromUtf8(c.link));
        EXPECT_EQ(url.has_value(), c.opens) << c.link;
    }
    // The opened URL is the trimmed link, without its surrounding spaces.
    EXPECT_EQ(OpenableTickerLink(QStringLiteral(" https://example.com/a ")).value(),
              QUrl(QStringLiteral("https://example.com/a")));
}

TEST(TickerText, BlankTextsGiveNoItemAndOthersStayAsReceived)
{
    // A text made only of spaces, tabs, line breaks or control characters, or an empty one, gives
    // no item.
    EXPECT_FALSE(TickerItemText(QString()));
    EXPECT_FALSE(TickerItemText(QStringLiteral("   ")));
    EXPECT_FALSE(TickerItemText(QStringLiteral(" \t\r\n\x01 ")));
    // Anything else comes back unchanged, including leading spaces and markup.
    EXPECT_EQ(TickerItemText(QStringLiteral(" <B>Haber</B>")).value(), QStringLiteral(" <B>Haber</B>"));
    EXPECT_EQ(TickerItemText(QStringLiteral("a ")).value(), QStringLiteral("a "));
}

namespace {
// A red picture of the given size, encoded in the given format in memory, so BottomBannerPicture
// receives real file bytes.
QByteArray Bitmap(int width, int height, const char *format = "BMP")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

TEST(BottomBanner, ABitmapIsReadAndATallOneScaledDown)
{
    EXPECT_EQ(BottomBannerPicture(Bitmap(1400, 60)).size(), QSize(1400, 60));
    // 800x400 comes back as 400x200: halved, keeping its 2:1 shape.
    EXPECT_EQ(BottomBannerPicture(Bitmap(800, 400)).size(), QSize(400, 200));
    // Fewer than 11 bytes, a picture of another format and garbage give nothing.
    EXPECT_TRUE(BottomBannerPicture(QByteArray("BM12345678")).isNull());
    EXPECT_TRUE(BottomBannerPicture(Bitmap(100, 40, "PNG")).isNull());
    EXPECT_TRUE(BottomBannerPicture(QByteArray(64, 'x')).isNull());
    // A bitmap cut to a third of its bytes may give either nothing or a picture; both are accepted
    // as long as the height stays within the limit.
    QByteArray cut = Bitmap(200, 40);
    cut.truncate(cut.size() / 3);
    const QImage partial = BottomBannerPicture(cut);
    EXPECT_TRUE(partial.isNull() || partial.height() <= kBottomBannerMaxHeight);
}

TEST(BannerSizes, APictureKeepsItsSizeWhenItFitsAndIsScaledDownOtherwise)
{
    struct Case {
        QSize picture, room, fitted;
    } cases[] = {
        {{409, 100}, {800, 100}, {409, 100}},
        {{409, 100}, {800, 50}, {204, 50}},
        {{409, 100}, {300, 100}, {300, 73}},
        {{400, 50}, {654, 56}, {400, 50}},
        {{4000, 10}, {100, 56}, {100, 1}},
        {{0, 0}, {100, 100}, {0, 0}},
    };
    // Never scaled up, and scaled down by whichever side overflows. For example, 409x100 into a
    // 50-high room gives 204x50, and into a 300-wide room gives 300x73. 4000x10 into 100 wide
    // gives a height of 0.25, kept at 1. A 0x0 picture stays 0x0.
    for (const Case &c : cases) EXPECT_EQ(FitPictureSize(c.picture, c.room), c.fitted) << c.picture.width();
}
