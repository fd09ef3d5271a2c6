// Rules of the main window that need no window: what the user type changes.

#include "app/usertypeplan.h"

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
