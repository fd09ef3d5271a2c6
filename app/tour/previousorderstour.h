#pragma once
// The previous orders and the windows they lead to, in the screenshot tour:
// the tab "Önceki Siparişler", an order's detail, every item's order
// history ("Tüm Siparişler"), the order history of a stock list item and,
// for the sales staff, both reports (the received orders with their groups
// closed and opened, the sold stocks). Every window is left with "Kapat":
// nothing changes on the server.

#include "app/tour/screentour.h"

#include <set>

namespace tarsel {

class PreviousOrdersScreen;
class StockListPage;

class PreviousOrdersTour : public ScreenTour {
    Q_OBJECT
public:
    // `stockPage` (may be null): the stock list whose focused item's order
    // history the tour opens (the ordering tour has searched by then).
    PreviousOrdersTour(TForm1 &form, PreviousOrdersScreen &screen, StockListPage *stockPage, Save save,
                       QObject *parent = nullptr);

    void start(Done done);

private:
    PreviousOrdersScreen &screen_;
    StockListPage *stockPage_;
    std::set<qint32> ordered_;  // stock numbers in every item's order history
};

}  // namespace tarsel
