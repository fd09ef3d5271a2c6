#pragma once
// The two dialogs of the outstanding balances: the new outstanding
// quantity of a line (`Tbakiyedegistir`, "Bakiye Değiştir") and the price
// and discount of a line (`Tfiyatdegistir`, "Fiyat Değiştir").

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace tarsel {

class NumberBox;

class Tbakiyedegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget *owner);

    // The new outstanding quantity (1 to 1000).
    int quantity() const;

    QLabel *barkod = nullptr, *adi = nullptr, *finishkod = nullptr, *marka = nullptr, *model = nullptr,
           *alinansiparis = nullptr, *teslimedilen = nullptr, *elimizde = nullptr, *eskibakiye = nullptr;
    QLabel *elimizdeCaption = nullptr;  // "Elimizde:"
    QSpinBox *adet = nullptr;           // "Yeni bakiye:"
    QPushButton *Button1 = nullptr;     // "Değiştir"
    QPushButton *Button2 = nullptr;     // "Vazgeç"

    // The stock on hand and its caption are shown to the sales staff only.
    void showStockOnHand(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class Tfiyatdegistir : public QDialog {
    Q_OBJECT
public:
    // `kdvRate` is the line's own tax rate (percent).
    Tfiyatdegistir(QWidget *owner, double kdvRate);

    // Works the net and the tax-included price out of the two edits.
    void RecomputeNetPrice();

    NumberBox *_fiyat = nullptr;    // "Fiyat:"
    NumberBox *_iskonto = nullptr;  // "İndirim Oranı %:"
    QLabel *LBLNET = nullptr;       // "Net Fiyat:"
    QLabel *LABELKDV = nullptr;     // "KDV Dahil Fiyat:"
    QPushButton *Button1 = nullptr; // "Değiştir"
    QPushButton *Button2 = nullptr; // "Vazgeç"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double kdvRate_ = 0;
};

}  // namespace tarsel
