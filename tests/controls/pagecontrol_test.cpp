// The page control reports the page that was current as hidden, then the
// new one as shown, whichever way the current page changes; its tabs wrap
// into rows that keep the tab order.

#include "controls/pagecontrol.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsel;

TEST(PageControl, ReportsTheHiddenPageThenTheShownOne)
{
    PageControl tabs;
    QWidget *a = new QWidget, *b = new QWidget, *c = new QWidget;
    tabs.addTab(a, QStringLiteral("A"));
    tabs.addTab(b, QStringLiteral("B"));
    tabs.addTab(c, QStringLiteral("C"));
    QStringList events;
    auto name = [&](QWidget *w) { return w == a ? QStringLiteral("a") : w == b ? QStringLiteral("b") : QStringLiteral("c"); };
    QObject::connect(&tabs, &PageControl::pageHidden, [&](QWidget *w) { events << "-" + name(w); });
    QObject::connect(&tabs, &PageControl::pageShown, [&](QWidget *w) { events << "+" + name(w); });
    tabs.resize(600, 200);
    tabs.show();

    WrappingTabBar *bar = tabs.wrappingTabBar();
    tabs.setCurrentWidget(c);                                                           // by the program
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rowTabRect(1).center());            // by the user
    tabs.setCurrentWidget(b);                                                           // no change
    tabs.setTabVisible(1, false);  // the current page's tab disappears: another becomes current
    EXPECT_EQ(events, QStringList({"-a", "+c", "-c", "+b", "-b", "+c"}));
}

namespace {

struct RowCase {
    const char *name;
    std::vector<bool> visible;
    int width;
    // Expected (column, row) per tab; (-1, -1) for a hidden tab.
    std::vector<std::pair<int, int>> cells;
    int rows;
    QSize size;
};

}  // namespace

TEST(TabRowLayout, FillsRowsLeftToRightTopToBottomInTabOrder)
{
    const QSize tab(120, 45);
    const bool T = true, F = false;
    const RowCase cases[] = {
        {"all in one row", {T, T, T}, 400, {{0, 0}, {1, 0}, {2, 0}}, 1, {360, 45}},
        {"exactly as wide as the tabs", {T, T, T}, 360, {{0, 0}, {1, 0}, {2, 0}}, 1, {360, 45}},
        {"one pixel short wraps the last", {T, T, T}, 359, {{0, 0}, {1, 0}, {0, 1}}, 2, {240, 90}},
        {"ten tabs at 800", {T, T, T, T, T, T, T, T, T, T}, 800,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}, 2, {720, 90}},
        {"hidden tabs take no place", {T, F, T, T, F}, 250, {{0, 0}, {-1, -1}, {1, 0}, {0, 1}, {-1, -1}}, 2,
         {240, 90}},
        {"narrower than a tab: one to a row", {T, T}, 50, {{0, 0}, {0, 1}}, 2, {120, 90}},
        {"nothing visible", {F, F}, 800, {{-1, -1}, {-1, -1}}, 0, {0, 0}},
        {"no tabs", {}, 800, {}, 0, {0, 0}},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TabRows l = TabRowLayout(c.visible, tab, c.width);
        ASSERT_EQ(l.rects.size(), c.cells.size());
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            const auto [column, row] = c.cells[i];
            const QRect want = column < 0 ? QRect() : QRect(column * 120, row * 45, 120, 45);
            EXPECT_EQ(l.rects[i], want) << "tab " << i;
        }
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.size(), c.size);
    }
}

TEST(PageControl, TabsWrapIntoRowsAndAClickKeepsEveryTabInItsRow)
{
    PageControl tabs;
    std::vector<QWidget *> pages;
    for (int i = 0; i < 10; ++i) {
        pages.push_back(new QWidget);
        tabs.addTab(pages.back(), QStringLiteral("%1=Sekme %2").arg(i).arg(i));
    }
    tabs.resize(800, 400);
    tabs.show();
    WrappingTabBar *bar = tabs.wrappingTabBar();
    EXPECT_EQ(bar->rowCount(), 2);
    EXPECT_EQ(bar->geometry().height(), 90) << "the bar is as high as its two rows";
    EXPECT_GE(tabs.currentWidget()->mapTo(&tabs, QPoint(0, 0)).y(), 90) << "the page starts below the rows";
    std::vector<QRect> before;
    for (int i = 0; i < 10; ++i) before.push_back(bar->rowTabRect(i));
    // A tab of the second row, clicked: it becomes current and nothing moves.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rowTabRect(8).center());
    EXPECT_EQ(tabs.currentIndex(), 8);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bar->rowTabRect(i), before[static_cast<std::size_t>(i)]) << "tab " << i;
    // Wide enough for all: one row, and the page moves up.
    tabs.resize(1300, 400);
    EXPECT_EQ(bar->rowCount(), 1);
    EXPECT_EQ(bar->geometry().height(), 45);
    EXPECT_GE(tabs.minimumSizeHint().height(), 45);
    tabs.resize(500, 400);  // four to a row: three rows
    EXPECT_EQ(bar->rowCount(), 3);
    EXPECT_GE(tabs.minimumSizeHint().height(), 135) << "the rows are part of the minimum height";
}
