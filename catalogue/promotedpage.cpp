/*
 * One page per promoted list. The constructor builds a grid whose options, columns and object name
 * depend on the list, and puts the cut notice under it. ShowTab hands Load to RunRemoteCall as the
 * background body; the completion callback updates the cut notice and, when the list arrived, the
 * tab caption and column widths, and then emits loadFinished. resizeEvent lays the columns out
 * again when the page changes size.
 */
#include "catalogue/promotedpage.h"

#include "catalogue/cutnotice.h"
#include "catalogue/stockcolumns.h"
#include "grid/datagrid.h"
#include "grid/gridlayout.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"
#include "util/money.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace tarsel {

QString PromotedBadgeTitle(PromotedList list)
{
    return list == PromotedList::NewItems ? QStringLiteral("Yeni Stoklar") : QStringLiteral("Kampanyalı");
}

PromotedItemsPage::PromotedItemsPage(PromotedList list, DSConnection &bagc, TSonucBilgisi &sbilgi, QWidget *parent)
    : QWidget(parent), list_(list), bagc_(bagc), sbilgi_(sbilgi)
{
    const bool campaign = list == PromotedList::Campaign;
    setObjectName(campaign ? QStringLiteral("CampaignPage") : QStringLiteral("NewItemsPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    grid = new DataGrid(this);
    grid->setObjectName(campaign ? QStringLiteral("cxkampanyali") : QStringLiteral("cxGrid6"));
    GridOptions o;
    o.rowHeight = 40;
    o.headerHeight = 40;
    // The campaign grid uses a smaller font with word wrap, so longer texts fit its rows.
    o.fontPixelSize = campaign ? 11 : 13;
    o.wordWrap = campaign;
    o.showFooter = true;
    grid->setOptions(o);
    grid->setColumns(campaign ? CampaignColumns() : NewItemColumns());
    grid->setFooterSummaries({GridSummary::count()});
    grid->setTable(&table);
    v->addWidget(grid);
    cutNotice = new CutNotice(CutNotice::Kind::List, this);
    v->addWidget(cutNotice);
    connect(grid, &DataGrid::rowDoubleClicked, this, &PromotedItemsPage::rowEntered);
}

void PromotedItemsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The campaign grid keeps its widths while a load runs.
    if (list_ == PromotedList::NewItems || grid->isEnabled()) ApplyColumnLayout(grid, this, [this] { LayoutColumns(); });
}

void PromotedItemsPage::LayoutColumns() { FitColumnsForScreen(grid); }

bool PromotedItemsPage::ShowTab()
{
    // The body reads the session through this pointer, captured by value, so it stays alive for
    // the whole task.
    std::shared_ptr<const TSonucBilgisi> session(CopyOf(sbilgi_));
    TabLoad load;
    load.table = &table;
    load.busy = busy_.data();
    load.grid = grid;
    // Handed to RunRemoteCall along with the table and busy indicator, so the grid's reload calls
    // bracket the load.
    load.detach = [g = grid] { g->beginReload(); };
    load.attach = [g = grid] { g->endReload(); };
    // Set by the body when the list arrived (an error of the call leaves it
    // false: no caption, the general error report follows).
    auto loaded = std::make_shared<bool>(false);
    return RunRemoteCall(
        load,
        [this, session, loaded] {
            // Load returns true only when the connection could not be opened; its negation marks a
            // list that arrived.
            const bool failed = Load(*session);
            *loaded = !failed;
            return failed;
        },
        [this, loaded](bool failed) {
            // Updated even after a failure, from whatever the table holds at that point.
            cutNotice->showFor(table);
            if (*loaded) {
                tableOpen = true;
                // Both are guarded pointers, so the caption is skipped when no tab was set or it
                // is gone; 37 rows on the campaign list give "37=Kampanyalı".
                if (tabs_ && tab_)
                    tabs_->setTabText(tabs_->indexOf(tab_),
                                      QString::number(table.rowCount()) + QLatin1Char('=') + PromotedBadgeTitle(list_));
                ApplyColumnLayout(grid, this, [this] { LayoutColumns(); });
            }
            Q_EMIT loadFinished(failed);
        });
}

bool PromotedItemsPage::Load(const TSonucBilgisi &session)
{
    // The call is made without reporting failures itself; its result tells whether the callback
    // ran, and Load returns its negation.
    const bool ran = UnguardedCall(
        bagc_,
        [&](TServerMethods1Client &proxy) {
            DataTable result = list_ == PromotedList::NewItems
                                   ? proxy.YenilerVer2(session.CARINO())
                                   : proxy.KampanyaliVer2(session.CARINO(), session.MusteriTipi());
            SetFloatDisplayFormats(result);
            // Assigned only once the formats are set, so a call that does not run leaves the
            // previous list in place.
            table = std::move(result);
        },
        /*reportFailure=*/false, /*usePrivateCopy=*/true);
    return !ran;
}

}  // namespace tarsel
