/*
 * Shows the order lines of one account for one stock item, or for every item when stokno is 0. The
 * dialog owns its own connection copy. Getir fetches TumSiparislerVer with the account and stokno,
 * formats the money columns, and swaps the rows into bakiyesepet between beginReload and
 * endReload. OpenOrderHistory runs the required order: build, Getir, Goster, then exec.
 */
#include "history/tumsiparisler.h"

#include "grid/datagrid.h"
#include "history/historycolumns.h"
#include "history/historywidgets.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/money.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsel {

Ttumsiparisler::Ttumsiparisler(std::unique_ptr<DSConnection> bagim, const TSonucBilgisi &bilgi, qint32 stokno,
                               QWidget *owner)
    : QDialog(owner), bagim_(std::move(bagim)), bilgi_(bilgi), stokno_(stokno)
{
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    // The columns depend on the customer type. The footer counts rows by VERILISTARIHI and sums
    // the ordered and outstanding quantities.
    cxGrid1 = MakeHistoryGrid(this, QStringLiteral("cxGrid1"), OrderHistoryColumns(bilgi.MusteriTipi()),
                              {GridSummary::count(QStringLiteral("VERILISTARIHI")),
                               GridSummary::sum(QStringLiteral("MIKTAR")), GridSummary::sum(QStringLiteral("KALAN"))},
                              &bakiyesepet, GridWidth::Fill);
    v->addWidget(cxGrid1, 1);
    auto *buttons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    buttons->addStretch(1);
    for (QPushButton *b : {Button2, Button1}) {
        b->setMinimumSize(130, 40);
        // With autoDefault off, Enter in the dialog does not press "Excel Kaydet" or "Kapat".
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::Getir()
{
    DataTable result;
    const qint32 carino = bilgi_.CARINO();
    // The result is fetched into a local, so a throwing call leaves bakiyesepet and the grid
    // untouched.
    DirectCall(*bagim_, [&](TServerMethods1Client &proxy) { result = proxy.TumSiparislerVer(carino, stokno_); });
    SetFloatDisplayFormats(result);
    cxGrid1->beginReload();
    bakiyesepet = std::move(result);
    cxGrid1->endReload();
}

void Ttumsiparisler::Goster() { PlaceDetailWindow(this, 100, 150); }

void Ttumsiparisler::Button2Click() { ExportGridWithDialog(cxGrid1); }

void OpenOrderHistory(QWidget *owner, const DSConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno)
{
    // The window is a local, so its connection copy and its reference to sbilgi both end when this
    // function returns.
    Ttumsiparisler window(bagc.CloneDescription(), sbilgi, stokno, owner);
    // If Getir throws, the window is never placed or shown.
    window.Getir();
    window.Goster();
    window.exec();
}

}  // namespace tarsel
