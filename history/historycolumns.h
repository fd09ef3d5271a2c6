#pragma once
// The column tables of the account history grids: result column, caption,
// weight, shown at start and offered in the column chooser, in grid order.
// The per-user-type choices are made here, from the window's own plan:
// the grids of these windows share their design names with the basket's
// grid, so they never go through the main window's column plan.

#include "grid/gridcolumn.h"
#include "history/historylogic.h"

#include <QString>

#include <utility>
#include <vector>

namespace tarsel {

// "Önceki Siparişler" (cxGridDBTableView2 over ONCEKILER).
std::vector<GridColumn> PreviousOrderColumns();
// The two note columns get this width after the list is fitted to its content.
inline constexpr int kOrderNoteWidth = 200;

// The order detail's lines (Tayrinti_siparis).
std::vector<GridColumn> OrderLineColumns();

// "Cari Ekstre" (cxGridDBTableView4 over EKSTRE), with the designed widths.
std::vector<GridColumn> StatementColumns();

// The invoice window's lines (Tayrinti_fatura) and the collection window's
// (Tayrinti_tahsilat, headed by the column names).
std::vector<GridColumn> InvoiceColumns();
std::vector<GridColumn> CollectionColumns();

// The outstanding balances (Tbakiyesiparisler) for a window plan.
std::vector<GridColumn> BalanceColumns(const BalanceWindowPlan &plan);
// The weighted widths of the balance columns shown for a plan, in grid
// order (what a screen wider than 1152 pixels gets).
std::vector<std::pair<QString, int>> BalanceColumnWidths(const BalanceWindowPlan &plan, int gridWidth);

// The item order history (Ttumsiparisler) for a user type: ELDEKI for the
// sales staff (after KALAN), DURUM hidden for user type 3.
std::vector<GridColumn> OrderHistoryColumns(int userType);

// The two reports: "Alınan Siparişler" (grouped by SATICIADI) and
// "Satılan Stoklar", headed by the column names.
std::vector<GridColumn> ReceivedOrdersColumns();
std::vector<GridColumn> SoldStocksColumns();

}  // namespace tarsel
