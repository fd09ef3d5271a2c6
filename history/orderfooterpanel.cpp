/*
 * Builds the bottom panel of the order windows, fixed at 150 pixels high: a group of five caption
 * and value labels, two read-only memos, a group of five totals and two buttons, laid out left to
 * right. The constructor creates every widget into the public members, which showFooter and
 * showTotals then only fill with text. MakeTotalLabel and LayoutTotals build the totals group and
 * are exported for other windows with the same group. The constructor ends by calling showTotals,
 * so the totals never show blank.
 */
#include "history/orderfooterpanel.h"

#include "history/historywidgets.h"
#include "remote/baglantiu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsel {

QLabel *MakeTotalLabel(QWidget *parent, const char *objectName, bool bold)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(objectName));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The 120-pixel minimum keeps the amount column from shrinking to the width of its current
    // text.
    l->setMinimumWidth(120);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    return l;
}

void LayoutTotals(QGroupBox *group, QLabel *const values[5])
{
    // Row r pairs captions[r] with values[r], so callers must pass the five value labels in this
    // order.
    static const char *const captions[] = {"Toplam:", "İndirim Toplam:", "Ara Toplam:", "Vergi:", "Genel Toplam:"};
    auto *g = new QGridLayout(group);
    g->setContentsMargins(8, 4, 8, 4);
    g->setVerticalSpacing(2);
    g->setHorizontalSpacing(10);
    for (int r = 0; r < 5; ++r) {
        auto *c = new QLabel(QString::fromUtf8(captions[r]), group);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only the last caption, the grand total, is bold, matching the bold value label the
        // constructor makes for it.
        if (r == 4) {
            QFont f = c->font();
            f.setBold(true);
            c->setFont(f);
        }
        g->addWidget(c, r, 0);
        g->addWidget(values[r], r, 1);
    }
}

OrderFooterPanel::OrderFooterPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OrderFooterPanel"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 4);
    h->setSpacing(6);

    siparisBilgileri = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    siparisBilgileri->setObjectName(QStringLiteral("siparisBilgileri"));
    auto *info = new QGridLayout(siparisBilgileri);
    info->setContentsMargins(8, 4, 8, 4);
    info->setVerticalSpacing(2);
    // AddLabelPairs writes each new value label through the given pointer, so the five label
    // members are set after this call and showFooter can use them.
    AddLabelPairs(info, siparisBilgileri,
                  {{"Sipariş Durumu:", &_sipdurun, "_sipdurun"},
                   {"Teslim Cinsi:", &_teslimcinsi, "_teslimcinsi"},
                   {"Kargo Cinsi:", &_kargocinsi, "_kargocinsi"},
                   {"Kargo:", &_kargo, "_kargo"},
                   {"Veren:", &_veren, "_veren"}});
    // Column 1 holds the values, so it takes all the extra width of the group.
    info->setColumnStretch(1, 1);
    h->addWidget(siparisBilgileri);

    // Creates a group box holding one read-only memo and stores both through the given slots into
    // the members.
    auto memo = [this](QGroupBox **group, QPlainTextEdit **edit, const char *caption, const char *name) {
        *group = new QGroupBox(QString::fromUtf8(caption), this);
        auto *v = new QVBoxLayout(*group);
        v->setContentsMargins(4, 2, 4, 4);
        *edit = new QPlainTextEdit(*group);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setReadOnly(true);
        v->addWidget(*edit);
    };
    memo(&sizinGroup, &_sizin, "Mesajınız:", "_sizin");
    memo(&bizimGroup, &_bizim, "Siparişi Alanın Notu:", "_bizim");
    // Both memos get stretch 1 and the other parts none, so the two split the leftover width
    // equally.
    h->addWidget(sizinGroup, 1);
    h->addWidget(bizimGroup, 1);

    tutarGroup = new QGroupBox(QStringLiteral("Tutar"), this);
    tutarGroup->setObjectName(QStringLiteral("tutarGroup"));
    aratoplaml = MakeTotalLabel(tutarGroup, "aratoplaml", false);
    indiriml = MakeTotalLabel(tutarGroup, "indiriml", false);
    nettutarl = MakeTotalLabel(tutarGroup, "nettutarl", false);
    vergil = MakeTotalLabel(tutarGroup, "vergil", false);
    geneltoplaml = MakeTotalLabel(tutarGroup, "geneltoplaml", true);
    // Order must follow LayoutTotals' captions: aratoplaml sits beside "Toplam:" and nettutarl
    // beside "Ara Toplam:", which is why showTotals writes t.toplam and t.ara into them.
    QLabel *const values[5] = {aratoplaml, indiriml, nettutarl, vergil, geneltoplaml};
    LayoutTotals(tutarGroup, values);
    h->addWidget(tutarGroup);

    auto *buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setMinimumSize(130, 40);
        // Not auto-default, so neither button becomes the default button merely by taking focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    h->addLayout(buttons);
    setFixedHeight(150);
    // Fills the totals with the text FormatOrderTotals makes for a default OrderTotals, so they
    // are not empty before the first order.
    showTotals(OrderTotals{});
}

void OrderFooterPanel::showFooter(const TSiparisDipAyrinti &footer, bool sellerNote)
{
    _sipdurun->setText(footer.Durumu());
    _teslimcinsi->setText(footer.TeslimCinsi());
    _kargocinsi->setText(footer.KargoCinsi());
    _kargo->setText(footer.Kargo());
    _veren->setText(footer.Veren());
    _sizin->setPlainText(footer.SizinMesaj());
    // With sellerNote the taker's memo shows TakerNoteText built from the taker's message and the
    // seller note; without it only the taker's message.
    _bizim->setPlainText(sellerNote ? TakerNoteText(footer.BizimMesaj(), footer.SaticiNotu()) : footer.BizimMesaj());
}

void OrderFooterPanel::showTotals(const OrderTotals &totals)
{
    // All five texts are formatted in one call, then copied into the labels in the totals group's
    // row order.
    const OrderTotalTexts t = FormatOrderTotals(totals);
    aratoplaml->setText(t.toplam);
    indiriml->setText(t.indirim);
    nettutarl->setText(t.ara);
    vergil->setText(t.vergi);
    geneltoplaml->setText(t.genel);
}

}  // namespace tarsel
