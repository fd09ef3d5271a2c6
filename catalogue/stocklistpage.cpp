/*
 * Builds the stock list tab: a DataGrid bound to the page's own `stok` table, with a cut notice
 * below it. The columns are fitted to the top-level window's width. Each resize of the grid
 * re-runs LayoutStockColumns through ApplyColumnLayout, and double-clicks go out as rowEntered
 * with the table row. EmptyTable clears the rows between the grid's beginReload and endReload,
 * then refreshes the notice.
 */
#include "catalogue/stocklistpage.h"

#include "catalogue/cutnotice.h"
#include "catalogue/stockcolumns.h"
#include "grid/datagrid.h"
#include "grid/gridlayout.h"

#include <QVBoxLayout>

namespace tarsel {

StockListPage::StockListPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StockListPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o;
    o.rowHeight = kStockRowHeight;
    o.headerHeight = 40;
    o.wordWrap = true;
    o.showFooter = true;
    cxGrid1->setOptions(o);
    cxGrid1->setColumns(StockListColumns());
    cxGrid1->setFooterSummaries({GridSummary::count()});
    // The grid keeps the address of this member table, and a new search result is assigned into
    // this same object.
    cxGrid1->setTable(&stok);
    v->addWidget(cxGrid1);
    cutNotice = new CutNotice(CutNotice::Kind::Search, this);
    v->addWidget(cutNotice);

    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, &StockListPage::rowEntered);
    connect(cxGrid1, &DataGrid::resized, this,
            [this] { ApplyColumnLayout(cxGrid1, this, [this] { LayoutStockColumns(mainWindowWidth()); }); });
}

int StockListPage::mainWindowWidth() const { return window()->width(); }

void StockListPage::LayoutStockColumns(int windowWidth)
{
    const bool wide = IsWideWindow(windowWidth);
    if (wide) {
        // A wide window only turns NETFIYAT on; the other three price columns keep whatever
        // visibility they had.
        cxGrid1->setColumnVisible(QStringLiteral("NETFIYAT"), true);
        cxGrid1->setColumnVisible(kPriceInfoColumn, false);
    } else {
        for (const char *f : {"KDVDAHIL", "NETFIYAT", "KAMPFIYAT", "LISTEFIYAT1"})
            cxGrid1->setColumnVisible(QLatin1String(f), false);
        cxGrid1->setColumnVisible(kPriceInfoColumn, true);
    }
    // The weights share the width first. The fixed narrow widths are set after that, so the
    // fitting does not overwrite them.
    cxGrid1->fitColumnsByWeight();
    if (!wide) {
        for (const char *f : {"OEM1", "OEM2", "OEM3"}) cxGrid1->setColumnWidth(QLatin1String(f), kNarrowOemWidth);
        cxGrid1->setColumnWidth(kPriceInfoColumn, kPriceInfoWidth);
    }
}

std::optional<qint32> StockListPage::focusedStockNumber() const
{
    const int row = cxGrid1->focusedSourceRow();
    // A focused row outside the table, for example after it was emptied, gives nothing instead of
    // a read out of range.
    if (row < 0 || std::size_t(row) >= stok.rowCount()) return std::nullopt;
    return stok.int32(std::size_t(row), QStringLiteral("STOK_STOKNO"));
}

void StockListPage::EmptyTable()
{
    cxGrid1->beginReload();
    stok.clearRows();
    cxGrid1->endReload();
    ShowCutNotice();
}

void StockListPage::ShowCutNotice() { cutNotice->showFor(stok); }

}  // namespace tarsel
