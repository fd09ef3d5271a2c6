#pragma once
// The item order history `Ttumsiparisler` ("Sipariş Hareketleri"): the order
// lines of the working account, of one stock item or of every item, with
// their delivered and outstanding quantities and the stock status.
// Fetched once before it shows, on the user-interface thread, on a private
// copy of the main connection opened directly; an error ends the action
// before the window shows and reaches the general error report.

#include "wire/datatable.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace tarsel {

class DataGrid;
class DSConnection;
class TSonucBilgisi;

class Ttumsiparisler : public QDialog {
    Q_OBJECT
public:
    // `stokno` 0: every item. The connection is the window's own copy.
    Ttumsiparisler(std::unique_ptr<DSConnection> bagim, const TSonucBilgisi &bilgi, qint32 stokno,
                   QWidget *owner = nullptr);
    ~Ttumsiparisler() override;

    void Getir();         // TumSiparislerVer into bakiyesepet
    void Goster();        // the size rule, centred over the main window
    void Button2Click();  // "Excel Kaydet"
    qint32 stokno() const { return stokno_; }

    DataTable bakiyesepet;
    DataGrid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

private:
    std::unique_ptr<DSConnection> bagim_;
    const TSonucBilgisi &bilgi_;
    qint32 stokno_;
};

// "Siparişleri Göster" (one item) and "Tüm Siparişler" (stokno 0).
void OpenOrderHistory(QWidget *owner, const DSConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno);

}  // namespace tarsel
