#pragma once
// The order detail `Tayrinti_siparis` ("Sipariş Ayrıntısı"): the lines of
// one order, its footer (state, delivery type, carrier type, carrier, who
// placed it, the two notes and the seller's note) and its money totals;
// "Excel Kaydet" writes the lines to a file.
//
// ShowOrderDetail opens it as "Siparişi İncele" does: the lines and the
// footer are fetched on the user-interface thread on the main connection
// (its retries show the connection message when they give up; the window
// then opens empty), the totals computed, and the window shown modally.

#include "history/historylogic.h"
#include "wire/datatable.h"

#include <QDialog>

#include <memory>

namespace tarsel {

class DataGrid;
class DSConnection;
class OrderFooterPanel;
class TSiparisDipAyrinti;

class Tayrinti_siparis : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget *owner = nullptr);
    ~Tayrinti_siparis() override;

    // Computes and shows the totals, then the footer, and sizes the window.
    OrderTotals SepetHesapla();
    void Button2Click();  // "Excel Kaydet"

    DataTable sepet;                            // the order's lines
    std::unique_ptr<TSiparisDipAyrinti> asagi;  // the order's footer
    DataGrid *cxGrid2 = nullptr;
    OrderFooterPanel *panel = nullptr;

private:
    void ShowOrderFooter();
};

// Fetches an order's lines into `table` (SiparisAyrintisi2 with the
// account) and its footer (SiparisAytintisiDip with carino 0) on the main
// connection. False when the connection could not be opened (the
// connection message has been shown); errors of the calls propagate.
bool LoadOrderLines(DSConnection &mainConnection, qint32 carino, qint32 orderId, DataTable &table);
bool LoadOrderFooter(DSConnection &mainConnection, qint32 orderId, TSiparisDipAyrinti &footer);

// "Siparişi İncele": fetches, computes, shows modally, releases.
void ShowOrderDetail(QWidget *owner, DSConnection &mainConnection, qint32 carino, qint32 orderId);

}  // namespace tarsel
