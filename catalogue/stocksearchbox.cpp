/*
 * Builds the product search group with fixed pixel geometry, switches it between a full and a
 * compact layout, and hands its controls to a StockSearch. Captions are red boxes made by
 * redBoxLabel. Only the search box row and the action row move vertically between the layouts, and
 * setGroupWidth stretches only the search box. connectSearch copies every control pointer, as the
 * constructor created them, into a StockFilterControls.
 */
#include "catalogue/stocksearchbox.h"

#include "controls/appicons.h"
#include "util/gifresim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace tarsel {

namespace {

// White bold text on a red box: the captions of the group.
QLabel *redBoxLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    // A QLabel paints the palette's Window colour behind its text only when it fills its
    // background.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0xc0, 0x39, 0x2b));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f(QStringLiteral("Tahoma"));
    // A pixel size keeps the captions the same number of pixels tall on any screen.
    f.setPixelSize(13);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Rows of the search box and the buttons in the full and the compact layout.
constexpr int kSearchTop = 110, kCompactSearchTop = 20;
// The compact tops are the full ones moved up by 90 pixels (110 − 90 = 20, 137 − 90 = 47). That is
// the space of the caption, list and flag rows the compact layout hides.
constexpr int kActionsTop = 137, kCompactActionsTop = 47;

}  // namespace

StockSearchBox::StockSearchBox(QWidget *strip) : QGroupBox(QStringLiteral("Ürün Arama"), strip)
{
    setObjectName(QStringLiteral("GroupBox3"));
    // The starting width 690 is the three columns with their gaps and margins: 12 + 210 + 10 + 210
    // + 10 + 226 + 12.
    resize(690, kFullHeight);

    lblUretici = redBoxLabel(QStringLiteral("ÜRETİCİ"), this);
    lblUretici->setGeometry(12, 22, 210, 22);
    comdepartman = new QComboBox(this);
    comdepartman->setObjectName(QStringLiteral("comdepartman"));
    comdepartman->setGeometry(12, 46, 210, 26);
    lblAnaKategori = redBoxLabel(QStringLiteral("ANA KATEGORİ"), this);
    lblAnaKategori->setGeometry(232, 22, 210, 22);
    comanagrup = new QComboBox(this);
    comanagrup->setObjectName(QStringLiteral("comanagrup"));
    comanagrup->setGeometry(232, 46, 210, 26);
    lblAltKategori = redBoxLabel(QStringLiteral("ALT KATEGORİ"), this);
    lblAltKategori->setGeometry(452, 22, 226, 22);
    comaltgrup = new QComboBox(this);
    comaltgrup->setObjectName(QStringLiteral("comaltgrup"));
    comaltgrup->setGeometry(452, 46, 226, 26);

    struct Check {
        QCheckBox **slot;
        const char *name;
        const char *text;
        int x, w;
    };
    // The flags follow the same 10-pixel gaps: 12 + 150 + 10 = 172, 172 + 150 + 10 = 332, 332 +
    // 170 + 10 = 512. The last one ends at 512 + 166 = 678, the sub category's right edge.
    const Check checks[] = {{&chkampanya, "chkampanya", "Kampanya", 12, 150},
                            {&chyeniurun, "chyeniurun", "Yeni Ürün", 172, 150},
                            {&chstoktaolanlar, "chstoktaolanlar", "Stokta Olanlar", 332, 170},
                            {&chresmiolanlar, "chresmiolanlar", "Resim Olanlar", 512, 166}};
    // Each new check box is stored through its member pointer, so this loop sets the four check
    // box members.
    for (const Check &c : checks) {
        auto *cb = new QCheckBox(QString::fromUtf8(c.text), this);
        cb->setObjectName(QLatin1String(c.name));
        cb->setGeometry(c.x, 80, c.w, 24);
        *c.slot = cb;
    }

    lblGenelArama = redBoxLabel(QStringLiteral("Genel Arama"), this);
    lblGenelArama->setGeometry(12, kSearchTop, 110, 24);
    araedit = new QLineEdit(this);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setPlaceholderText(QStringLiteral("Ara.."));
    araedit->setToolTip(QStringLiteral("Ara.."));
    // The search box starts at 128, just right of its 110-pixel caption at 12, and ends at 128 +
    // 550 = 678, level with the lists.
    araedit->setGeometry(128, kSearchTop, 550, 24);
    lblIslemler = redBoxLabel(QStringLiteral("İşlemler"), this);
    lblIslemler->setGeometry(12, kActionsTop, 110, 28);
    SpeedButton2 = new QPushButton(AppIcon(QStringLiteral("ara")), QStringLiteral("Ara"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(128, kActionsTop, 130, 28);
    SpeedButton1 = new QPushButton(QStringLiteral("Temizle"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(264, kActionsTop, 130, 28);

    // The main window places it among the busy pictures of its tab loads.
    gifstokara = TGifResim::busyIndicator(strip);
    // The busy picture's parent is the strip, not this group, so the group's layout and size
    // changes do not touch it.
    gifstokara->setObjectName(QStringLiteral("gifstokara"));
    gifstokara->hide();
}

void StockSearchBox::setFullLayout(bool full)
{
    // The compact layout hides the captions, lists and flags; the search and action rows stay and
    // only move.
    for (QWidget *w : std::initializer_list<QWidget *>{lblUretici, lblAnaKategori, lblAltKategori, comdepartman,
                                                       comanagrup, comaltgrup, chkampanya, chyeniurun,
                                                       chstoktaolanlar, chresmiolanlar})
        w->setVisible(full);
    setFixedHeight(full ? kFullHeight : kCompactHeight);
    const int searchTop = full ? kSearchTop : kCompactSearchTop;
    const int actionsTop = full ? kActionsTop : kCompactActionsTop;
    // Only y changes; each x stays where the constructor put it.
    lblGenelArama->move(lblGenelArama->x(), searchTop);
    araedit->move(araedit->x(), searchTop);
    lblIslemler->move(lblIslemler->x(), actionsTop);
    SpeedButton2->move(SpeedButton2->x(), actionsTop);
    SpeedButton1->move(SpeedButton1->x(), actionsTop);
}

void StockSearchBox::setGroupWidth(int width)
{
    resize(width, height());
    // The search box keeps a 12-pixel right margin and never gets narrower than 60 pixels. At
    // width 690 it is 690 − 128 − 12 = 550, its constructor width.
    araedit->resize(std::max(60, width - araedit->x() - 12), araedit->height());
}

void StockSearchBox::setListsEnabled(bool enabled)
{
    comdepartman->setEnabled(enabled);
    comanagrup->setEnabled(enabled);
    comaltgrup->setEnabled(enabled);
}

StockSearch *StockSearchBox::connectSearch(StockListPage *page, QTabWidget *tabs, QWidget *stockTab,
                                           DSConnection &bagc, TSonucBilgisi &sbilgi, QObject *owner)
{
    StockFilterControls c;
    c.group = this;
    c.comdepartman = comdepartman;
    c.comanagrup = comanagrup;
    c.comaltgrup = comaltgrup;
    c.chkampanya = chkampanya;
    c.chyeniurun = chyeniurun;
    c.chstoktaolanlar = chstoktaolanlar;
    c.chresmiolanlar = chresmiolanlar;
    c.araedit = araedit;
    c.SpeedButton2 = SpeedButton2;
    c.SpeedButton1 = SpeedButton1;
    c.gifstokara = gifstokara;
    c.tabs = tabs;
    c.stockTab = stockTab;
    // owner, not this group, becomes the QObject parent of the StockSearch and deletes it.
    return new StockSearch(c, page, bagc, sbilgi, owner);
}

}  // namespace tarsel
