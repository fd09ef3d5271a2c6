// Rules of the main window that need no window: what the user type changes.

#include "app/usertypeplan.h"
#include "app/windowfit.h"

#include <gtest/gtest.h>

using namespace tarsel;

// ------------------------------------------------------------ user type

TEST(UserTypePlan, WhatEachTypeChanges)
{
    const UserTypePlan sales = PlanForUserType(1);
    EXPECT_TRUE(sales.showCustomerButton);
    EXPECT_TRUE(sales.showReports);
    EXPECT_FALSE(sales.hideCampaignTab);
    EXPECT_EQ(sales.columns.size(), 10u);
    for (const QString &view : {kStockView, kNewItemsView, kCampaignView}) {
        const auto cols = sales.forView(view);
        ASSERT_EQ(cols.size(), 3u) << view.toStdString();
        EXPECT_EQ(cols[0], (ColumnChange{view, QStringLiteral("KALAN"), true, true}));
        EXPECT_EQ(cols[1], (ColumnChange{view, QStringLiteral("ALINANSIPARIS"), true, true}));
        EXPECT_EQ(cols[2], (ColumnChange{view, QStringLiteral("VERILENSIPARIS"), true, true}));
    }
    EXPECT_EQ(sales.forView(kBasketView), (std::vector<ColumnChange>{{kBasketView, "KALAN", true, true}}));
    EXPECT_EQ(PlanForUserType(2).columns, sales.columns);

    const UserTypePlan dealer = PlanForUserType(3);
    EXPECT_FALSE(dealer.showCustomerButton);
    EXPECT_FALSE(dealer.showReports);
    EXPECT_EQ(dealer.columns, (std::vector<ColumnChange>{{kBasketView, "DURUM", false, false}}));

    const UserTypePlan dealer4 = PlanForUserType(4);
    EXPECT_TRUE(dealer4.hideCampaignTab);
    EXPECT_FALSE(dealer4.showReports);
    EXPECT_EQ(dealer4.columns, (std::vector<ColumnChange>{{kStockView, "KAMPFIYAT", false, false},
                                                          {kStockView, "K", false, false},
                                                          {kNewItemsView, "K", false, false},
                                                          {kNewItemsView, "KAMPFIYAT", false, false}}));
    for (int other : {0, 5, -1, 99}) {
        const UserTypePlan p = PlanForUserType(other);
        EXPECT_FALSE(p.showCustomerButton || p.showReports || p.hideCampaignTab || !p.columns.empty()) << other;
    }
}

// ------------------------------------------------------------ screen sizes

TEST(WindowFit, WhatGivesWayAtEachSize)
{
    struct Case {
        QSize window;
        int header;
        bool fullSearch;
        int searchWidth;
        bool customerText;
        bool banner;
        bool legend, ticker;
    };
    const Case cases[] = {
        {{1920, 1080}, 100, true, 690, true, true, true, true},
        {{1366, 768}, 100, true, 690, true, true, true, true},
        {{1350, 710}, 100, true, 690, true, true, true, true},
        {{1366, 699}, 50, false, 690, true, false, true, true},   // one pixel too low for the full layout
        {{1024, 768}, 100, true, 690, false, true, true, true},   // the lists stay; the button keeps its icon only
        {{931, 768}, 100, false, 541, true, false, true, true},   // too narrow for the lists: compact, wide button
        {{800, 600}, 50, false, 410, true, false, true, true},
        {{780, 600}, 50, false, 538, false, false, true, true},  // the button gives up its text before the group its width
        {{640, 480}, 50, false, 400, false, false, false, true},
        {{640, 450}, 50, false, 400, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        const WindowFit f = FitMainWindow(c.window);
        EXPECT_EQ(f.headerHeight, c.header);
        EXPECT_LE(f.menuButton.height(), f.headerHeight) << "the menu button fits the header";
        EXPECT_EQ(f.fullSearch, c.fullSearch);
        EXPECT_EQ(f.filterHeight, c.fullSearch ? 175 : 80);
        EXPECT_EQ(f.searchWidth, c.searchWidth);
        EXPECT_EQ(f.customerButtonText, c.customerText);
        EXPECT_EQ(!f.searchBanner.isEmpty(), c.banner);
        EXPECT_EQ(f.legend, c.legend);
        EXPECT_EQ(f.ticker, c.ticker);
        // Nothing of the strip's right column runs out of the window or into the group
        // (at the smallest sizes the group keeps its least width and the column may not fit).
        if (c.window.width() >= 800) EXPECT_LE(f.customerButton.right(), c.window.width() - 1);
        EXPECT_GE(f.busyOrigin.x(), 6 + f.searchWidth);
        EXPECT_LE(f.busyOrigin.y() + 40 + 32, f.filterHeight) << "both rows of busy pictures inside the strip";
        EXPECT_LE(f.customerButton.bottom(), f.filterHeight - 1);
    }
}

TEST(WindowFit, TheHeaderBannerOnlyWhereTheHeaderLineKeepsItsRoom)
{
    struct Case {
        int width, logo, menu;
        QSize room;
    };
    const Case cases[] = {
        {1366, 421, 72, {493, 100}},
        {800, 210, 56, {154, 100}},
        {650, 210, 56, {}},  // 4 pixels: no banner
    };
    for (const Case &c : cases) EXPECT_EQ(TopBannerRoom(c.width, 100, c.logo, c.menu), c.room) << c.width;
}
