// The page control reports the page that was current as hidden, then the
// new one as shown, whichever way the current page changes.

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

    tabs.setCurrentWidget(c);                                                                  // by the program
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());  // by the user
    tabs.setCurrentWidget(b);                                                                  // no change
    tabs.setTabVisible(1, false);  // the current page's tab disappears: another becomes current
    EXPECT_EQ(events, QStringList({"-a", "+c", "-c", "+b", "-b", "+c"}));
}
