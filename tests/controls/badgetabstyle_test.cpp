// The program's style draws the badge captions of every tab control.

#include "controls/badgetabstyle.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsel;

TEST(BadgeStyle, EveryTabControlDrawsTheBadgeInTheCorner)
{
    QTabWidget tabs;  // a plain tab control: the program's style draws the badges
    tabs.setStyle(QApplication::style());
    const QStringList captions = {QStringLiteral("12=Kampanyalı"), QStringLiteral("0=Stok Listesi"),
                                  QStringLiteral("Sepet"), QStringLiteral("2,5=Bakiyeler")};
    for (const QString &c : captions) tabs.addTab(new QWidget, c);
    tabs.resize(900, 200);
    tabs.show();
    QTest::qWait(50);
    const QImage image = tabs.grab().toImage();
    QTabBar *bar = tabs.tabBar();
    auto badgePixels = [&](int index) {
        const QRect r = bar->tabRect(index).translated(bar->mapTo(&tabs, QPoint(0, 0)));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor px = image.pixelColor(x, y);
                if (qAbs(px.red() - 30) < 40 && qAbs(px.green() - 180) < 40 && qAbs(px.blue() - 223) < 40) ++n;
            }
        return n;
    };
    EXPECT_GT(badgePixels(0), 5);
    EXPECT_EQ(badgePixels(1), 0);
    EXPECT_EQ(badgePixels(2), 0);
    EXPECT_GT(badgePixels(3), 5);
    // The tab is sized for the title and the badge, not for the raw caption.
    EXPECT_LT(bar->tabRect(1).width(), bar->fontMetrics().horizontalAdvance(QStringLiteral("0=Stok Listesi")) + 30);
    if (!qEnvironmentVariableIsEmpty("TARSEL_SAVE_BADGE_PNG"))
        image.save(qEnvironmentVariable("TARSEL_SAVE_BADGE_PNG"));
}
