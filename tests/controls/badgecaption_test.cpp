// Tab captions with a count badge: how a caption splits into title and badge.

#include "controls/badgecaption.h"

#include <gtest/gtest.h>

using namespace tarsel;

// ------------------------------------------------------------ badge captions

struct BadgeCase {
    const char *caption;
    const char *title;
    bool badge;
    const char *badgeText;
};

TEST(BadgeCaption, TableOfCaptions)
{
    const BadgeCase cases[] = {
        {"12=Kampanyalı", "Kampanyalı", true, "(12)"},
        {"0=Stok Listesi", "Stok Listesi", false, ""},
        {"Sepet", "Sepet", false, ""},
        {"3=Sepet", "Sepet", true, "(3)"},
        {"-4=Sepet", "Sepet", false, ""},          // below 0: no badge
        {"=Sepet", "Sepet", false, ""},            // empty count
        {"abc=Sepet", "Sepet", false, ""},         // not a number
        {"2,5=Bakiyeler", "Bakiyeler", true, "(2,5)"},  // a balance with a fraction: drawn as written
        {"1234.5=Bakiyeler", "Bakiyeler", true, "(1234.5)"},
        {"-17,25=Bakiyeler", "Bakiyeler", false, ""},
        {"0,0=Bakiyeler", "Bakiyeler", false, ""},
        {"007=Dosyalar", "Dosyalar", true, "(7)"},
        {"1=a=b", "a=b", true, "(1)"},              // split at the first "="
        {"99999999999999999999999=X", "X", true, "(99999999999999999999999)"},  // beyond 64 bits
        {"", "", false, ""},
    };
    for (const BadgeCase &c : cases) {
        SCOPED_TRACE(c.caption);
        const BadgeCaption b = ParseBadgeCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(b.title, QString::fromUtf8(c.title));
        EXPECT_EQ(b.hasBadge(), c.badge);
        EXPECT_EQ(b.badgeText(), QString::fromUtf8(c.badgeText));
    }
}

TEST(BadgeCaption, TitleIsCutAtHundredCharacters)
{
    const QString longTitle(150, QLatin1Char('x'));
    EXPECT_EQ(ParseBadgeCaption(QStringLiteral("5=") + longTitle).title.size(), 100);
    EXPECT_EQ(ParseBadgeCaption(longTitle).title.size(), 150);  // no "=": the whole caption
    EXPECT_EQ(MakeBadgeCaption(3, QStringLiteral("Sepet")), QStringLiteral("3=Sepet"));
}
