/*
 * Builds and drives the add-to-basket dialog for one stock item. Header labels identify the item,
 * a server picture lies under a web picture that loads asynchronously, and the bottom panel shows
 * quantity, unit price, discount and amount. Fill sets the content and what may be edited. The
 * first showEvent runs FormShow, which decides the discount row, computes the figures and starts
 * the web picture. Each quantity edit and each key released in a price or rate box recomputes the
 * figures through ComputeDialogFigures. Enter in the quantity box accepts the dialog, and F4 in
 * the other boxes removes the tax from the unit price.
 */
#include "catalogue/stokayarinti.h"

#include "catalogue/asyncresim.h"
#include "catalogue/orderingicons.h"
#include "controls/numberbox.h"
#include "controls/picturebox.h"
#include "controls/quantitybox.h"
#include "util/deployment.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarsel {

namespace {

constexpr int kClientWidth = 662;
constexpr int kClientHeight = 631;
constexpr int kHeaderHeight = 97;
constexpr int kBottomHeight = 207;

QLabel *Caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

NumberBox *ReadOnlyBox(QWidget *parent, const char *name)
{
    auto *b = new NumberBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setReadOnly(true);
    return b;
}

bool IsEnter(const QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

QString WebPictureUrl(int stokno)
{
    // No separator is added, so stokno 42 gives the web-site base followed directly by
    // "resimgoster.ashx?id=42".
    return Deployment().webSiteBase + QStringLiteral("resimgoster.ashx?id=") + QString::number(stokno);
}

Tstokayarinti::Tstokayarinti(QWidget *owner, int _stokno) : QDialog(owner), stokno(_stokno)
{
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    // The dialog takes the font of the owner's top-level window.
    if (owner) setFont(owner->window()->font());
    setFixedSize(kClientWidth, kClientHeight);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 8);
    v->setSpacing(6);

    // Header: the item's identity.
    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *hg = new QGridLayout(header);
    hg->setContentsMargins(0, 0, 0, 0);
    hg->setHorizontalSpacing(8);
    hg->setVerticalSpacing(0);
    const char *captions[] = {"Barkod:", "Açıklama:", "Finish Kod:", "Marka:", "Model:"};
    // The three arrays run parallel by row: caption text, member to set, and object name.
    QLabel **values[] = {&barkod, &adi, &finishkod, &marka, &model};
    const char *names[] = {"barkod", "adi", "finishkod", "marka", "model"};
    for (int r = 0; r < 5; ++r) {
        hg->addWidget(Caption(QString::fromUtf8(captions[r]), header), r, 0);
        auto *value = new QLabel(header);
        value->setObjectName(QLatin1String(names[r]));
        // The values can be selected with the mouse but not edited.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        *values[r] = value;
        hg->addWidget(value, r, 1);
    }
    hg->setColumnStretch(1, 1);
    v->addWidget(header);

    // Picture area: the server picture (or the placeholder) beneath, the web
    // picture on top of it.
    auto *pictures = new QWidget(this);
    auto *pg = new QGridLayout(pictures);
    pg->setContentsMargins(0, 0, 0, 0);
    Image1 = new PictureBox(pictures);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The placeholder stays unless a server picture is later set on Image1.
    Image1->setPicture(OrderingImage(QStringLiteral("resim-yok"), QSize(640, 480)));
    AsyncResim1 = new TAsyncResim(pictures);
    AsyncResim1->setObjectName(QStringLiteral("AsyncResim1"));
    pg->addWidget(Image1, 0, 0);
    pg->addWidget(AsyncResim1, 0, 0);
    v->addWidget(pictures, 1);

    // Bottom panel: rate boxes (hidden), the figures, the two buttons.
    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(kBottomHeight);
    auto *bh = new QHBoxLayout(bottom);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(10);

    GridPanel2 = new QWidget(bottom);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto *rg = new QGridLayout(GridPanel2);
    rg->setContentsMargins(0, 0, 0, 0);
    const char *rateCaptions[] = {"İsk", "İsk2", "İsk3", "İsk4"};
    for (int i = 0; i < 4; ++i) {
        rg->addWidget(Caption(QString::fromUtf8(rateCaptions[i]), GridPanel2), i, 0);
        // The names run edindirim1 to edindirim4. The temporary byte array lives until the end of
        // this statement, which is long enough for ReadOnlyBox to set the name.
        edindirim[std::size_t(i)] = ReadOnlyBox(GridPanel2, QStringLiteral("edindirim%1").arg(i + 1).toLatin1().constData());
        edindirim[std::size_t(i)]->setFixedWidth(80);
        rg->addWidget(edindirim[std::size_t(i)], i, 1);
    }
    // The rate boxes start hidden; Fill shows them only when rateBoxesShown is set.
    GridPanel2->hide();
    bh->addWidget(GridPanel2);

    auto *figures = new QWidget(bottom);
    auto *fg = new QGridLayout(figures);
    fg->setContentsMargins(0, 0, 0, 0);
    fg->setVerticalSpacing(6);
    Label1 = Caption(QStringLiteral("Adet:"), figures);
    adet = new QuantityBox(figures);
    adet->setObjectName(QStringLiteral("adet"));
    // The quantity ranges from 1 to 10000 and starts at 1; Fill clamps the quantity it is given
    // into this range.
    adet->setRange(1, 10000);
    adet->setValue(1);
    adet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = Caption(kPriceCaption, figures);
    birimfiyat = ReadOnlyBox(figures, "birimfiyat");
    indirimoran = Caption(kDiscountCaption, figures);
    indirimoran->setObjectName(QStringLiteral("indirimoran"));
    indtutar = ReadOnlyBox(figures, "indtutar");
    Label3 = Caption(QStringLiteral("KDV Dahil:"), figures);
    kdvdahiltutar = ReadOnlyBox(figures, "kdvdahiltutar");
    sLabel6 = Caption(QStringLiteral("Tutar:"), figures);
    geneltutar = ReadOnlyBox(figures, "geneltutar");
    QFont big = geneltutar->font();
    big.setPixelSize(18);
    big.setBold(true);
    geneltutar->setFont(big);
    sLabel6->setFont(big);
    const std::pair<QLabel *, QWidget *> rows[] = {
        {Label1, adet}, {Label2, birimfiyat}, {indirimoran, indtutar}, {Label3, kdvdahiltutar}, {sLabel6, geneltutar}};
    for (int r = 0; r < 5; ++r) {
        fg->addWidget(rows[r].first, r, 0);
        rows[r].second->setMinimumHeight(30);
        fg->addWidget(rows[r].second, r, 1);
    }
    fg->setColumnStretch(1, 1);
    // The VAT-included row is created but never shown in this file; Recalculate still keeps its
    // box up to date.
    Label3->hide();
    kdvdahiltutar->hide();
    bh->addWidget(figures, 1);

    auto *buttons = new QWidget(bottom);
    auto *bv = new QVBoxLayout(buttons);
    bv->setContentsMargins(0, 0, 0, 0);
    ParcaliTus1 = new QPushButton(OrderingIcon(QStringLiteral("sepete-ekle")), QStringLiteral("Sipariş ekle"), buttons);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(OrderingIcon(QStringLiteral("vazgec")), QStringLiteral("Vazgeç"), buttons);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    for (QPushButton *b : {ParcaliTus1, ParcaliTus2}) {
        // Neither button is a default button, so Enter never presses one; the event filter handles
        // Enter instead.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setIconSize(QSize(32, 32));
        b->setMinimumSize(190, 80);
        bv->addWidget(b);
    }
    bv->addStretch(1);
    bh->addWidget(buttons);
    v->addWidget(bottom);

    connect(ParcaliTus1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ParcaliTus2, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit of the quantity counts, also the texts the spin box does not
    // accept as a value yet (an empty box, a typed 0).
    if (auto *editor = adet->findChild<QLineEdit *>())
        connect(editor, &QLineEdit::textChanged, this, [this] { Recalculate(); });
    else
        connect(adet, &QSpinBox::textChanged, this, [this] { Recalculate(); });

    // These filters route the key events of the quantity, figure and rate boxes to eventFilter.
    adet->installEventFilter(this);
    for (NumberBox *b : {birimfiyat, indtutar, kdvdahiltutar, geneltutar}) b->installEventFilter(this);
    for (NumberBox *b : edindirim) b->installEventFilter(this);
    adet->setFocus();
}

Tstokayarinti::~Tstokayarinti() = default;

void Tstokayarinti::Fill(const DialogContent &c)
{
    // Only the VAT rate is kept in a member. Price and rates are read back from the boxes at each
    // recalculation.
    kdvoran = c.vatRate;
    barkod->setText(c.barkod);
    adi->setText(c.adi);
    finishkod->setText(c.finishkod);
    marka->setText(c.marka);
    model->setText(c.model);
    birimfiyat->setValue(c.price);
    for (int i = 0; i < 4; ++i) edindirim[std::size_t(i)]->setValue(c.rates[std::size_t(i)]);
    Label2->setText(c.priceCaption);
    indirimoran->setText(c.discountCaption);
    // The price and the four rates can be edited only when c.editable is set.
    birimfiyat->setReadOnly(!c.editable);
    for (NumberBox *b : edindirim) b->setReadOnly(!c.editable);
    GridPanel2->setVisible(c.rateBoxesShown);
    // The quantity is clamped, so 0 becomes 1 and 20000 becomes 10000.
    adet->setValue(qBound(adet->minimum(), c.quantity, adet->maximum()));
}

DiscountRates Tstokayarinti::rates() const
{
    return {edindirim[0]->value(), edindirim[1]->value(), edindirim[2]->value(), edindirim[3]->value()};
}

bool Tstokayarinti::DiscountRowVisible() const { return tarsel::DiscountRowVisible(rates()); }

int Tstokayarinti::quantityForFigures() const
{
    // A text that is not a valid quantity counts as 0 here, so the figures show zero amounts
    // instead of an error.
    return adet->quantity().value_or(0);
}

double Tstokayarinti::quantityForOrder() const
{
    const std::optional<int> q = adet->quantity();
    // For the order, an invalid quantity is an error whose message quotes the box's clean text.
    if (!q)
        throw std::invalid_argument(
            QStringLiteral("'%1' geçerli bir adet değil").arg(adet->cleanText()).toStdString());
    return double(*q);
}

DialogFigures Tstokayarinti::ApplyDiscounts() const
{
    // The figures always use the current box contents, so they follow any edit of price, rates or
    // quantity.
    return ComputeDialogFigures(birimfiyat->value(), quantityForFigures(), rates(), kdvoran);
}

void Tstokayarinti::Recalculate()
{
    const DialogFigures f = ApplyDiscounts();
    indtutar->setValue(f.discount);
    kdvdahiltutar->setValue(f.vatIncludedUnit);
    geneltutar->setValue(f.lineAmount);
}

// Replaces the unit price with its tax-free value; the caller recalculates afterwards.
void Tstokayarinti::StripTaxFromPrice() { birimfiyat->setValue(tarsel::StripTaxFromPrice(birimfiyat->value())); }

void Tstokayarinti::FormShow()
{
    // The discount row is decided only once, from the rates as filled; later edits of the rates do
    // not show or hide it.
    const bool discountRow = DiscountRowVisible();
    indirimoran->setVisible(discountRow);
    indtutar->setVisible(discountRow);
    Recalculate();
    // The web picture is requested only now, when the dialog first shows.
    AsyncResim1->setUrl(WebPictureUrl(stokno));
}

void Tstokayarinti::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows, such as after a minimise, do not recompute the figures or request the picture
    // again.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
    adet->setFocus();
    // The quantity text is selected, so typing replaces it right away.
    adet->selectAll();
}

bool Tstokayarinti::event(QEvent *e)
{
    // The quantity text is selected again each time the dialog becomes active.
    if (e->type() == QEvent::WindowActivate) adet->selectAll();  // FormActivate
    return QDialog::event(e);
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (IsEnter(k)) {
            if (watched == adet) {
                accept();
                return true;
            }
            return true;  // Enter in a price or rate box does nothing
        }
        // An F4 press in a price or rate box is swallowed; the tax stripping runs on its release
        // below.
        if (k->key() == Qt::Key_F4 && watched != adet) return true;
    } else if (e->type() == QEvent::KeyRelease && watched != adet) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F4) {
            StripTaxFromPrice();
            Recalculate();
            return true;
        }
        // Any other key release in a price or rate box recalculates, because their edits have no
        // change signal connected.
        Recalculate();
    }
    // Events not consumed above go on to the normal handling.
    return QDialog::eventFilter(watched, e);
}

}  // namespace tarsel
