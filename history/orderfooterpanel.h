#pragma once
// The bottom panel of the order detail and of the outstanding balances: the
// group "Sipariş Bilgileri" with the order's state, delivery type, carrier
// type, carrier and who placed it; the memos "Mesajınız:" and "Siparişi
// Alanın Notu:" sharing the middle half and half; the group "Tutar" with the
// five totals, right-aligned; the buttons "Kapat" and "Excel Kaydet".

#include "history/historylogic.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarsel {

class TSiparisDipAyrinti;

class OrderFooterPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrderFooterPanel(QWidget *parent = nullptr);

    // The footer's fields into the labels and memos. With `sellerNote` the
    // taker's memo gets the seller-note block (TakerNoteText).
    void showFooter(const TSiparisDipAyrinti &footer, bool sellerNote);
    void showTotals(const OrderTotals &totals);

    QGroupBox *siparisBilgileri = nullptr;  // "Sipariş Bilgileri"
    QLabel *_sipdurun = nullptr, *_teslimcinsi = nullptr, *_kargocinsi = nullptr, *_kargo = nullptr,
           *_veren = nullptr;
    QGroupBox *sizinGroup = nullptr;  // "Mesajınız:"
    QGroupBox *bizimGroup = nullptr;  // "Siparişi Alanın Notu:"
    QPlainTextEdit *_sizin = nullptr, *_bizim = nullptr;
    QGroupBox *tutarGroup = nullptr;  // "Tutar"
    QLabel *aratoplaml = nullptr, *indiriml = nullptr, *nettutarl = nullptr, *vergil = nullptr,
           *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"
};

// A right-aligned total label of a "Tutar" group (also the invoice window's).
QLabel *MakeTotalLabel(QWidget *parent, const char *objectName, bool bold);
// The five captions and value labels of a "Tutar" group, in a grid layout.
void LayoutTotals(QGroupBox *group, QLabel *const values[5]);

}  // namespace tarsel
