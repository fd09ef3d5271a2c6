/*
 * Gathers the previous-orders tab, its busy indicator and its menu actions into a host, creates
 * the screen parented to the window, and wires the two actions outside the tab that open the
 * screen's windows. The window's menu builder creates both actions disabled, so enabling them here
 * is what makes them usable. Each click runs inside ReportingErrors, so a failure is reported
 * where the user clicked.
 */
#include "app/installpreviousorders.h"

#include "app/mainwindow.h"
#include "basket/orderingpath.h"
#include "catalogue/stocklistpage.h"
#include "history/previousorders.h"
#include "remote/remotecall.h"

#include <QAction>

namespace tarsel {

PreviousOrdersScreen *InstallPreviousOrders(TForm1 &f, OrderingPath *ordering)
{
    PreviousOrdersHost h;
    h.window = &f;
    h.bagc = &f.bagc;
    h.sbilgi = &f.sbilgi;
    h.tabs = f.sPageControl1;
    h.tab = f.sonceki;
    h.gifoncekiler = f.gifoncekiler;
    h.poponceki = f.poponceki;
    h.S1 = f.S1;
    h.SipariBakiyeleriniz1 = f.SipariBakiyeleriniz1;
    h.T1 = f.T1;
    auto *screen = new PreviousOrdersScreen(h, &f);

    // "Raporlar" (its visibility follows the user-type plan).
    f.R1->setEnabled(true);
    // The screen is the connection's context object, so the handler is dropped together with the
    // screen.
    QObject::connect(f.R1, &QAction::triggered, screen, [screen] { ReportingErrors([screen] { screen->R1Click(); }); });

    if (ordering) {
        // "Siparişleri Göster": the order history of the focused stock item;
        // nothing without a focused row.
        StockListPage *stock = ordering->stockPage;
        // S3 is enabled only when there is an ordering path whose stock page can supply the
        // focused row.
        f.S3->setEnabled(true);
        QObject::connect(f.S3, &QAction::triggered, screen, [screen, stock] {
            ReportingErrors([screen, stock] {
                if (const std::optional<qint32> stokno = stock->focusedStockNumber())
                    screen->OpenOrderHistory(*stokno);
            });
        });
    }
    return screen;
}

}  // namespace tarsel
