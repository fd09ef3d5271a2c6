/*
 * Collects pointers to the main window's search group, tabs, busy indicators, header and grid
 * menus into a host record, creates the OrderingPath parented to the window, and binds the
 * window's filter-list, basket-reload and list-clearing hooks to the path's search and basket
 * parts. It then registers the path's four grids by view name, so the user-type column plan
 * reaches them. The hook lambdas hold the raw path pointer, and the window owns both the hooks and
 * the path.
 */
#include "app/installorderingpath.h"

#include "app/mainwindow.h"
#include "app/usertypeplan.h"
#include "basket/basketpage.h"
#include "basket/orderingpath.h"
#include "catalogue/promotedpage.h"
#include "catalogue/stocklistpage.h"
#include "controls/pagecontrol.h"
#include "remote/remotecall.h"

#include <QPushButton>

namespace tarsel {

OrderingPath *InstallOrderingPath(TForm1 &f)
{
    // The host only carries addresses. Every widget named here stays owned by the window, and the
    // path works on the window's own connection and result records.
    OrderingPathHost h;
    h.window = &f;
    h.bagc = &f.bagc;
    h.sbilgi = &f.sbilgi;
    h.searchBox = f.GroupBox3;
    h.tabs = f.sPageControl1;
    h.stockTab = f.sstoklistesi;
    h.basketTab = f.ssepet;
    h.newItemsTab = f.syeniler;
    h.campaignTab = f.skampanyali;
    h.gifyeniler = f.gifyeniler;
    h.gifkampanyali = f.gifkampanyali;
    h.headerPanel = f.Panel1;
    h.popstok = f.popstok;
    h.S2 = f.S2;
    h.PopupMenu1 = f.PopupMenu1;
    h.Deitir1 = f.Deitir1;
    h.SatrSil1 = f.SatrSil1;
    h.HepsiniSil1 = f.HepsiniSil1;

    auto *path = new OrderingPath(h, &f);
    f.hooks.DepartmanDoldur = [path] { path->search->DepartmanDoldur(); };
    f.hooks.AnaGrupDoldur = [path] { path->search->AnaGrupDoldur(); };
    // The filter list steps let their errors end the start-up batch; the
    // basket reload after a customer switch reports its own.
    f.hooks.LoadBasket = [path] { ReportingErrors([path] { path->basket->LoadBasket(); }); };
    f.hooks.ClearStockList = [path] { path->search->ClearList(); };

    // If the sign-in has already adapted the window to a user type, registering applies the column
    // plan at once. Otherwise the plan reaches these grids when AdaptToUserType runs.
    f.RegisterGridView(kStockView, path->stockPage->cxGrid1);
    f.RegisterGridView(kNewItemsView, path->newItems->grid);
    f.RegisterGridView(kCampaignView, path->campaign->grid);
    f.RegisterGridView(kBasketView, path->basket->cxGrid2);
    return path;
}

}  // namespace tarsel
