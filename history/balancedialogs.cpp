/*
 * Builds the two small modal dialogs used on an outstanding balance line. One shows the line's
 * figures in read-only labels and takes a new quantity in a spin box; the other takes a price and
 * a discount and shows the resulting net and tax-included prices. Both get their fixed-width value
 * labels from Value, and their Değiştir and Vazgeç buttons from AddButtons, which ties the buttons
 * to accept and reject. The quantity dialog handles Return and Enter itself, while the price
 * dialog recomputes its two labels after each key released in either edit, using the tax rate
 * fixed at construction.
 */
#include "history/balancedialogs.h"

#include "controls/numberbox.h"
#include "history/historylogic.h"

#include <QEvent>

#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarsel {

namespace {

QLabel *Value(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Keeps the value column at least 220 pixels wide, so the form does not shrink while the
    // labels are still empty.
    l->setMinimumWidth(220);
    return l;
}

void AddButtons(QDialog *d, QVBoxLayout *v, QPushButton **ok, QPushButton **cancel)
{
    auto *h = new QHBoxLayout;
    // The stretch before the buttons pushes the pair to the right edge.
    h->addStretch();
    *ok = new QPushButton(QStringLiteral("Değiştir"), d);
    (*ok)->setObjectName(QStringLiteral("Button1"));
    *cancel = new QPushButton(QStringLiteral("Vazgeç"), d);
    (*cancel)->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {*ok, *cancel}) {
        b->setMinimumSize(100, 30);
        // No button becomes the default when focused, so Return never presses Değiştir on its own;
        // in the quantity dialog Return is handled by eventFilter instead.
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    v->addLayout(h);
    // Değiştir ends the dialog with accept and Vazgeç with reject, so the dialog's result tells
    // which of them closed it.
    QObject::connect(*ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
}

}  // namespace

// ---------------------------------------------------------------- quantity

Tbakiyedegistir::Tbakiyedegistir(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tbakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Barkod:"), barkod = Value(this, "barkod"));
    form->addRow(QStringLiteral("Açıklama:"), adi = Value(this, "adi"));
    form->addRow(QStringLiteral("Finish Kod:"), finishkod = Value(this, "finishkod"));
    form->addRow(QStringLiteral("Marka:"), marka = Value(this, "marka"));
    form->addRow(QStringLiteral("Model:"), model = Value(this, "model"));
    form->addRow(QStringLiteral("Alınan sipariş:"), alinansiparis = Value(this, "alinansiparis"));
    form->addRow(QStringLiteral("Teslim Edilen:"), teslimedilen = Value(this, "teslimedilen"));
    elimizdeCaption = new QLabel(QStringLiteral("Elimizde:"), this);
    form->addRow(elimizdeCaption, elimizde = Value(this, "elimizde"));
    form->addRow(QStringLiteral("Eski bakiye:"), eskibakiye = Value(this, "eskibakiye"));
    adet = new QSpinBox(this);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(kMinBalanceQuantity, kMaxBalanceQuantity);
    adet->setValue(kMinBalanceQuantity);
    // A typed number outside the range is corrected to the nearer bound rather than reverting to
    // the previous value.
    adet->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    adet->setKeyboardTracking(true);
    adet->installEventFilter(this);
    // Keys typed into a spin box arrive at its inner line edit, so the filter is installed there
    // as well as on the spin box itself.
    adet->findChild<QLineEdit *>()->installEventFilter(this);
    form->addRow(QStringLiteral("Yeni bakiye:"), adet);
    v->addLayout(form);
    AddButtons(this, v, &Button1, &Button2);
    // Focusing the dialog puts the cursor straight into the quantity.
    setFocusProxy(adet);
    adet->setFocus();
}

// Works from the edit's text rather than value(), so digits typed but not yet committed by the
// spin box still count; ClampBalanceQuantity brings them into range.
int Tbakiyedegistir::quantity() const { return ClampBalanceQuantity(adet->text()); }

void Tbakiyedegistir::showStockOnHand(bool shown)
{
    // Value and caption are hidden together, so no captionless row is left in the form.
    elimizde->setVisible(shown);
    elimizdeCaption->setVisible(shown);
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter applies the edit's own range: a quantity outside 1 to
            // 1000 is brought into it and the dialog stays open.
            const QuantityEnter e = BalanceQuantityOnEnter(adet->text());
            adet->setValue(e.value);
            // Only an accepting answer of BalanceQuantityOnEnter closes the dialog, and the
            // corrected value is already in the spin box when it does.
            if (e.accept) accept();
            return true;  // swallowed either way
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- price

Tfiyatdegistir::Tfiyatdegistir(QWidget *owner, double kdvRate) : QDialog(owner), kdvRate_(kdvRate)
{
    setObjectName(QStringLiteral("Tfiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    _fiyat = new NumberBox(this);
    _fiyat->setObjectName(QStringLiteral("_fiyat"));
    _iskonto = new NumberBox(this);
    _iskonto->setObjectName(QStringLiteral("_iskonto"));
    _iskonto->setMaximum(kMaxDiscountRate);
    for (NumberBox *b : {_fiyat, _iskonto}) {
        b->setSuffix(QStringLiteral(" TL"));
        b->setAlignment(Qt::AlignRight);
        b->setMinimumWidth(160);
        b->installEventFilter(this);
    }
    LBLNET = new QLabel(this);
    LBLNET->setObjectName(QStringLiteral("LBLNET"));
    LABELKDV = new QLabel(this);
    LABELKDV->setObjectName(QStringLiteral("LABELKDV"));
    form->addRow(QStringLiteral("Fiyat:"), _fiyat);
    form->addRow(QStringLiteral("İndirim Oranı %:"), _iskonto);
    form->addRow(QStringLiteral("Net Fiyat:"), LBLNET);
    form->addRow(QStringLiteral("KDV Dahil Fiyat:"), LABELKDV);
    v->addLayout(form);
    AddButtons(this, v, &Button1, &Button2);
}

void Tfiyatdegistir::RecomputeNetPrice()
{
    // Text that is no number reads as 0; the discount is at most 100.
    const double fiyat = _fiyat->value();
    const double iskonto = std::min(_iskonto->value(), kMaxDiscountRate);
    const PriceFigureTexts t = FormatPriceFigures(ComputePriceFigures(fiyat, iskonto, kdvRate_));
    LBLNET->setText(t.net);
    LABELKDV->setText(t.taxIncluded);
}

bool Tfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    // Key release rather than key press: by then the edit already holds the typed character, so
    // the figures match what is shown.
    if (event->type() == QEvent::KeyRelease && (watched == _fiyat || watched == _iskonto)) RecomputeNetPrice();
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarsel
