/*
 * Turns a session's user type into a plan of main-window changes. forView picks out one view's
 * column changes from that plan.
 */
#include "app/usertypeplan.h"

namespace tarsel {

std::vector<ColumnChange> UserTypePlan::forView(const QString &view) const
{
    // Matching entries are copied in plan order; a view the plan does not name gives an empty
    // vector.
    std::vector<ColumnChange> out;
    for (const ColumnChange &c : columns)
        if (c.view == view) out.push_back(c);
    return out;
}

UserTypePlan PlanForUserType(int userType)
{
    UserTypePlan p;
    // Types 1 and 2 share one plan: three views times three fields gives nine column changes, plus
    // one on the basket, ten in all, each visible and offered in the chooser.
    switch (userType) {
    case 1:
    case 2:
        p.showCustomerButton = true;
        p.showReports = true;
        // Remaining and ordered quantities for the sales staff.
        for (const QString &view : {kStockView, kNewItemsView, kCampaignView})
            for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
                p.columns.push_back({view, QLatin1String(field), true, true});
        p.columns.push_back({kBasketView, QStringLiteral("KALAN"), true, true});
        break;
    case 3:
        p.columns.push_back({kBasketView, QStringLiteral("DURUM"), false, false});
        break;
    case 4:
        // Type 4 hides the campaign tab and hides two columns in each of the stock and new-items
        // views, also taking them out of the chooser.
        p.hideCampaignTab = true;
        p.columns.push_back({kStockView, QStringLiteral("KAMPFIYAT"), false, false});
        p.columns.push_back({kStockView, QStringLiteral("K"), false, false});
        p.columns.push_back({kNewItemsView, QStringLiteral("K"), false, false});
        p.columns.push_back({kNewItemsView, QStringLiteral("KAMPFIYAT"), false, false});
        break;
    // Any other type keeps every default: no customer button, no reports and no column changes.
    default:
        break;
    }
    return p;
}

}  // namespace tarsel
