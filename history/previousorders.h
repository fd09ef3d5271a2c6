#pragma once
// The tab "Önceki Siparişler" (`sonceki`) and what its menu `poponceki`
// opens: the account's orders, fetched on a background task every time the
// tab is shown (busy indicator, grid disabled and let go of its table
// meanwhile, the connection message when the fetch failed); "Siparişi
// İncele" (or a double-click) opens the focused order's detail, "Tüm
// Siparişler" the order history of every item. The item order history of
// one stock item and the reports are opened from here too, by the entries
// the main window wires to them.
//
// "Sipariş Bakiyeleriniz" opens the outstanding-balances window, which this
// screen does not own: the entry stays disabled until setBalancesOpener
// hands over the opener.

#include "util/gifresim.h"
#include "wire/datatable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace tarsel {

class DataGrid;
class DSConnection;
class PageControl;
class TSonucBilgisi;

// "Önceki Siparişler": grid cxGrid3 over ONCEKILER.
class PreviousOrdersPage : public QWidget {
    Q_OBJECT
public:
    PreviousOrdersPage(DSConnection &bagc, TSonucBilgisi &sbilgi, QWidget *parent = nullptr);

    // The tab was shown: starts a load (none while one runs). False when one
    // was already running.
    bool ShowTab();
    bool loading() const;
    void setBusyIndicator(TGifResim *indicator) { busy_ = indicator; }
    // The order number (IDNO) of the focused row; 0 when none is focused.
    qint32 focusedOrder() const;

    DataTable ONCEKILER;
    DataGrid *cxGrid3 = nullptr;

Q_SIGNALS:
    void loadFinished(bool failed);
    // Double-click on a row (table row index).
    void rowEntered(int sourceRow);

private:
    DSConnection &bagc_;
    TSonucBilgisi &sbilgi_;
    QPointer<TGifResim> busy_;
};

struct PreviousOrdersHost {
    QWidget *window = nullptr;  // owner of the windows
    DSConnection *bagc = nullptr;
    TSonucBilgisi *sbilgi = nullptr;
    PageControl *tabs = nullptr;
    QWidget *tab = nullptr;  // sonceki
    TGifResim *gifoncekiler = nullptr;
    QMenu *poponceki = nullptr;
    QAction *S1 = nullptr;                    // "Siparişi İncele"
    QAction *SipariBakiyeleriniz1 = nullptr;  // "Sipariş Bakiyeleriniz"
    QAction *T1 = nullptr;                    // "Tüm Siparişler"
};

class PreviousOrdersScreen : public QObject {
    Q_OBJECT
public:
    explicit PreviousOrdersScreen(const PreviousOrdersHost &host, QObject *parent = nullptr);
    ~PreviousOrdersScreen() override;

    PreviousOrdersPage *page = nullptr;

    // "Sipariş Bakiyeleriniz": the opener of the outstanding-balances window
    // (modal); enables the entry. An empty opener disables it again.
    void setBalancesOpener(std::function<void()> opener);

    // ---- user actions (their errors go to the general error report) ----
    void soncekiShow();                // the tab was shown
    void S1Click();                    // the focused order's detail
    void SipariBakiyeleriniz1Click();  // the balances, modal
    void T1Click();                    // every item's order history
    void OpenOrderHistory(qint32 stokno);
    void R1Click();                    // the reports (sales staff)

private:
    void pageShown(QWidget *page);

    PreviousOrdersHost host_;
    std::function<void()> openBalances_;
};

}  // namespace tarsel
