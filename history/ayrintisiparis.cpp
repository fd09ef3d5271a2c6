/*
 * Builds the order detail dialog and the two loaders that fill it. ShowOrderDetail creates the
 * dialog, detaches its grid while LoadOrderLines moves the fetched lines into the dialog's own
 * `sepet` table, re-attaches the grid, copies the fetched footer into `asagi`, then computes the
 * totals, which also shows the footer and sizes the window, before running the dialog modally. The
 * grid borrows `sepet`, so that table may only be replaced between beginReload and endReload.
 */
#include "history/ayrintisiparis.h"

#include "grid/datagrid.h"
#include "history/historycolumns.h"
#include "history/historywidgets.h"
#include "history/orderfooterpanel.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/money.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarsel {

Tayrinti_siparis::Tayrinti_siparis(QWidget *owner) : QDialog(owner), asagi(std::make_unique<TSiparisDipAyrinti>())
{
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    cxGrid2 = MakeHistoryGrid(this, QStringLiteral("cxGrid2"), OrderLineColumns(),
                              {GridSummary::count(QStringLiteral("VERILISTARIHI")),
                               GridSummary::sum(QStringLiteral("MIKTAR")), GridSummary::sum(QStringLiteral("KALAN"))},
                              &sepet, GridWidth::Fill);
    panel = new OrderFooterPanel(this);
    v->addWidget(cxGrid2, 1);
    v->addWidget(panel);
    connect(panel->Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(panel->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

OrderTotals Tayrinti_siparis::SepetHesapla()
{
    setEnabled(false);
    const OrderTotals t = ComputeOrderTotals(sepet);
    setEnabled(true);
    panel->showTotals(t);
    ShowOrderFooter();
    return t;
}

void Tayrinti_siparis::ShowOrderFooter()
{
    panel->showFooter(*asagi, /*sellerNote=*/true);
    PlaceDetailWindow(this, 100, 150);
}

void Tayrinti_siparis::Button2Click() { ExportGridWithDialog(cxGrid2); }

bool LoadOrderLines(DSConnection &mainConnection, qint32 carino, qint32 orderId, DataTable &table)
{
    DataTable result;
    // The lines are fetched into a local table first; the caller's table is replaced only when the
    // call succeeds, so on a failed connection it keeps its old contents.
    if (!UnguardedCall(
            mainConnection, [&](TServerMethods1Client &proxy) { result = proxy.SiparisAyrintisi2(carino, orderId); },
            /*reportFailure=*/true, /*usePrivateCopy=*/false))
        return false;
    SetFloatDisplayFormats(result);
    table = std::move(result);
    return true;
}

bool LoadOrderFooter(DSConnection &mainConnection, qint32 orderId, TSiparisDipAyrinti &footer)
{
    return UnguardedCall(
        mainConnection,
        [&](TServerMethods1Client &proxy) {
            // The footer is copied only when the proxy gives a non-null answer; otherwise it keeps
            // whatever it held.
            if (const TSiparisDipAyrinti *answer = proxy.SiparisAytintisiDip(0, orderId)) footer.Kopyala(*answer);
        },
        /*reportFailure=*/true, /*usePrivateCopy=*/false);
}

void ShowOrderDetail(QWidget *owner, DSConnection &mainConnection, qint32 carino, qint32 orderId)
{
    Tayrinti_siparis window(owner);
    // The model must let go of `sepet` while LoadOrderLines moves a new table into it; endReload
    // then binds the columns to the new one.
    window.cxGrid2->beginReload();
    LoadOrderLines(mainConnection, carino, orderId, window.sepet);
    window.cxGrid2->endReload();
    // The loaders' results are not checked: when either fails, the window still opens with the
    // parts it has.
    LoadOrderFooter(mainConnection, orderId, *window.asagi);
    window.SepetHesapla();
    window.exec();
}

}  // namespace tarsel
