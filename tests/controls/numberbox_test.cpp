// The number box: the money format with an optional unit and maximum, and
// what a typed text reads as.

#include "controls/numberbox.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsel;

TEST(NumberBox, UnitAndMaximum)
{
    // The default locale is saved and put back at the end, so the Turkish separators used here
    // (dot for thousands, comma for decimals) don't carry over into later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    NumberBox box;
    box.setSuffix(QStringLiteral(" TL"));
    box.setValue(1234.5);
    EXPECT_EQ(box.text(), QStringLiteral("1.234,50 TL"));
    const struct {
        const char *typed;
        double value;
    } cases[] = {{"200", 200}, {"12,5 TL", 12.5}, {"1.234,50 TL", 1234.5}, {"abc", 0}, {"", 0}};
    for (const auto &c : cases) {
        box.clear();
        QTest::keyClicks(&box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.value(), c.value) << c.typed;
    }
    // The maximum holds for typed and coded values alike: 150 typed and 250 set both read back as
    // 100, shown as 100,00 TL.
    box.setMaximum(100);
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("150"));
    EXPECT_EQ(box.value(), 100);
    box.setValue(250);
    EXPECT_EQ(box.value(), 100);
    EXPECT_EQ(box.text(), QStringLiteral("100,00 TL"));
    QLocale::setDefault(before);
}
