#pragma once
// The two document windows of the statement: the invoice `Tayrinti_fatura`
// ("Evrak Ayrıntısı": its lines, header and totals) and the collection or
// payment `Tayrinti_tahsilat` ("Evrak Ayrıntı"), whose card payment
// receipt ("PDF Al") is fetched as a PDF into the documents folder and
// opened. Both are modal, sized by the screen and centred over the main
// window, and live only while shown.

#include "history/historywidgets.h"
#include "wire/datatable.h"

#include <QDialog>

#include <initializer_list>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarsel {

class DataGrid;
class DSConnection;

class Tayrinti_fatura : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget *owner);

    DataTable fatura;  // the document's lines (FaturaGetir)
    DataTable alt;     // its totals (FaturaAltGetir)

    // Fits the columns, writes the header and the totals, money format on
    // the lines' floating-point columns.
    void EnIyile();
    void ShowInvoiceHeaderAndTotals();
    void Button2Click();  // "Excel Kaydet"

    DataGrid *cxGrid1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;  // "Evrak Bilgileri"
    QLabel *_tarih = nullptr, *_evrakcinsi = nullptr, *_saticiadi = nullptr, *_evrakno = nullptr,
           *_vadegun = nullptr;
    QLabel *aratoplaml = nullptr, *indiriml = nullptr, *nettutarl = nullptr, *vergil = nullptr,
           *geneltoplaml = nullptr;
    QPushButton *Kapat = nullptr;    // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"
};

class Tayrinti_tahsilat : public QDialog {
    Q_OBJECT
public:
    // `con` is the main connection; `sirano` the receipt's row number
    // (0 or less: the payment has no receipt and "PDF Al" stays hidden).
    Tayrinti_tahsilat(QWidget *owner, DSConnection &con);

    DataTable TAH;
    qint32 sirano = 0;

    void EnIyile();        // money format on TAH, the "PDF Al" button by sirano
    void Button2Click();   // "Excel Kaydet"
    // "PDF Al": fetches the receipt into the documents folder and opens it.
    // True when the file was written.
    bool belgeyazClick();

    DataGrid *cxGrid1 = nullptr;
    QPushButton *Kapat = nullptr;    // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"
    QPushButton *belgeyaz = nullptr; // "PDF Al"

private:
    DSConnection &con_;
};

// The group "Tutar" of the history windows: "Toplam:", "İndirim Toplam:",
// "Ara Toplam:", "Vergi:" and "Genel Toplam:" (in bold) with their values
// right-aligned; the five value labels are written into `labels` in this
// order, named aratoplaml, indiriml, nettutarl, vergil, geneltoplaml.
QGroupBox *MakeTotalsGroup(QWidget *parent, QLabel **labels[5]);
// Buttons of the history windows (at least 120 x 32, never pressed by
// Enter elsewhere) added to `layout`.
void AddWindowButtons(QBoxLayout *layout, std::initializer_list<QPushButton *> buttons);

// ExportGridWithDialog and PlaceDetailWindow: history/historywidgets.h.

}  // namespace tarsel
