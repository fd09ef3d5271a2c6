#pragma once
// The reports window `Traporform` ("Raporlar", maximised) of the sales
// staff: for a date range, the orders received grouped by salesperson
// ("Alınan Siparişler") and the stock items sold ("Satılan Stoklar").
// "Göster" fetches the active page's report on the user-interface thread,
// on the window's own copy of the main connection. A fetch that fails
// empties the page and says so: the rows of an earlier range are never
// shown as the answer for this one.

#include "wire/datatable.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tarsel {

class DataGrid;
class DSConnection;
class TServerMethods1Client;
class TSonucBilgisi;

class Traporform : public QDialog {
    Q_OBJECT
public:
    Traporform(std::unique_ptr<DSConnection> bag, const TSonucBilgisi &sbilgi, QWidget *owner = nullptr);
    ~Traporform() override;

    void Button1Click();  // "Göster"
    // True when the report arrived.
    bool LoadReceivedOrders();
    bool LoadSoldStocks();

    DataTable siparis;
    DataTable stok;
    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *Button1 = nullptr;  // "Göster"
    QTabWidget *pages = nullptr;
    QWidget *tabsiparis = nullptr;  // "Alınan Siparişler"
    QWidget *tabstok = nullptr;     // "Satılan Stoklar"
    DataGrid *gridSiparis = nullptr;
    DataGrid *gridStok = nullptr;

private:
    bool load(DataTable &table, DataGrid *grid, const std::vector<DataTable::ColumnSpec> &spec,
              const std::function<DataTable(TServerMethods1Client &, double, double)> &fetch);

    std::unique_ptr<DSConnection> bag_;
    const TSonucBilgisi &sbilgi_;
};

// "Raporlar": the window on a private copy of the main connection, modal.
void OpenReports(QWidget *owner, const DSConnection &bagc, const TSonucBilgisi &sbilgi);

}  // namespace tarsel
