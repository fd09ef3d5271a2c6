#pragma once
// Puts the tab "Önceki Siparişler" and its menu into the main window, and
// the entries elsewhere that open the same windows: the stock list's
// "Siparişleri Göster" (the focused item's order history) and the menu
// item "Raporlar" (shown to the sales staff by the user-type plan).
//
// Call it once after the ordering path is installed, before FormCreate:
//
//   auto *form = new tarsel::TForm1;
//   auto *ordering = tarsel::InstallOrderingPath(*form);
//   auto *orders = tarsel::InstallPreviousOrders(*form, ordering);
//   form->FormCreate();
//
// "Sipariş Bakiyeleriniz" of the tab's menu stays disabled until the
// balances window's opener is handed over
// (PreviousOrdersScreen::setBalancesOpener).

namespace tarsel {

class OrderingPath;
class PreviousOrdersScreen;
class TForm1;

// The screen is owned by the window. Without an ordering path the stock
// list's entry stays disabled.
PreviousOrdersScreen *InstallPreviousOrders(TForm1 &form, OrderingPath *ordering);

}  // namespace tarsel
