/*
 * Implements the balance orders window: the open balance lines of one account, the footer of the
 * order the focused line belongs to, the money totals of all lines, and actions that remove a line
 * or change its quantity or price. Data goes from the server into `bakiyesepet`, which the grid
 * borrows. Focus changes fetch the footer, except while a reload runs. Each change asks the
 * server, then AfterChange reloads everything, reports the result and emits changed. The Operation
 * guard counts running actions so that ReleaseWhenIdle can put off deleting the window until the
 * last one has ended.
 */
#include "history/bakiyesiparisler.h"

#include "controls/elidedlabel.h"
#include "controls/numberbox.h"
#include "grid/datagrid.h"
#include "grid/gridicons.h"
#include "grid/gridlayout.h"
#include "history/balancedialogs.h"
#include "history/documentwindows.h"
#include "history/historycolumns.h"
#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/messagebox.h"
#include "util/money.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtDebug>

#include <memory>

namespace tarsel {

namespace {

// A quantity in its shortest form with the user's separators (2,5 in Turkish).
QString Shortest(double v) { return QLocale().toString(v, 'f', QLocale::FloatingPointShortest); }

// The object name lets the label be found by name, as the other named widgets of the window can
// be.
QLabel *Value(QWidget *parent, const char *name)
{
    auto *l = new ElidedLabel(parent);  // "…" rather than a window wider than the screen
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

// plan_ is worked out from the opener and the customer type before the body runs, because the
// columns, the price action and the embedded look all depend on it.
Tbakiyesiparisler::Tbakiyesiparisler(QWidget *owner, DSConnection &bagim, const TSonucBilgisi &bilgi,
                                     BalanceOpener opener)
    : QDialog(owner), bagim_(bagim), bilgi_(bilgi), plan_(PlanBalanceWindow(opener, bilgi.MusteriTipi()))
{
    setObjectName(QStringLiteral("Tbakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    auto *v = new QVBoxLayout(this);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    GridOptions o;
    o.rowHeight = 40;
    o.headerHeight = 40;
    o.showFooter = true;
    o.weightsKeepContent = true;  // the weights never cut a number or a date
    cxGrid2->setOptions(o);
    // The window's own column plan (never the main window's per-user-type
    // plan of the basket grid, whose design names these columns share).
    cxGrid2->setColumns(BalanceColumns(plan_));
    cxGrid2->setFooterSummaries({GridSummary::count(QStringLiteral("VERILISTARIHI")),
                                 GridSummary::sum(QStringLiteral("MIKTAR")), GridSummary::sum(QStringLiteral("KALAN"))});
    // The grid only borrows `bakiyesepet`, a member that lives as long as the window, so every
    // replacement of that table must sit between beginReload and endReload.
    cxGrid2->setTable(&bakiyesepet);
    v->addWidget(cxGrid2, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    B1 = PopupMenu1->addAction(QStringLiteral("Bakiyeyi Sil"));
    PopupMenu1->addSeparator();
    B2 = PopupMenu1->addAction(QStringLiteral("Bakiye Değiştir"));
    PopupMenu1->addSeparator();
    F1 = PopupMenu1->addAction(QStringLiteral("Fiyat Değiştir"));
    // F1Click checks the same flag again, so the price change does nothing when the plan forbids
    // it, even if the action is triggered.
    F1->setVisible(plan_.allowPriceChange);
    cxGrid2->setContextMenu(PopupMenu1);
    connect(B1, &QAction::triggered, this, [this] { ReportingErrors([this] { B1Click(); }); });
    connect(B2, &QAction::triggered, this, [this] { ReportingErrors([this] { B2Click(); }); });
    connect(F1, &QAction::triggered, this, [this] { ReportingErrors([this] { F1Click(); }); });

    // The stock-status legend (embedded, the main window's own legend stands
    // right below it: not shown twice).
    auto *legend = new QHBoxLayout;
    legend->setSpacing(2);
    legend->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    ")));
    for (const StockLegendEntry &e : StockStateLegend()) {
        auto *icon = new QLabel;
        // The pixmap is drawn at the widget's device pixel ratio, so the 20×20 icon stays sharp on
        // scaled screens.
        icon->setPixmap(GridIcons::pixmap(e.icon, QSize(20, 20), devicePixelRatioF()));
        legend->addWidget(icon);
        legend->addWidget(new QLabel(e.text + QStringLiteral("    ")));
    }
    legend->addStretch();
    legendBox_ = new QWidget(this);
    legendBox_->setLayout(legend);
    legend->setContentsMargins(0, 0, 0, 0);
    v->addWidget(legendBox_);

    // The order footer, the totals and the buttons.
    auto *bottom = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *info = new QFormLayout(GroupBox1);
    info->addRow(QStringLiteral("Sipariş Durumu:"), _sipdurun = Value(GroupBox1, "_sipdurun"));
    info->addRow(QStringLiteral("Teslim Cinsi:"), _teslimcinsi = Value(GroupBox1, "_teslimcinsi"));
    info->addRow(QStringLiteral("Kargo Cinsi:"), _kargocinsi = Value(GroupBox1, "_kargocinsi"));
    info->addRow(QStringLiteral("Kargo:"), _kargo = Value(GroupBox1, "_kargo"));
    info->addRow(QStringLiteral("Veren:"), _veren = Value(GroupBox1, "_veren"));
    bottom->addWidget(GroupBox1, 2);

    // Builds a caption above a read-only text box capped at 110 pixels, and returns both the
    // layout and the editor so the caller can place one and keep the other.
    auto memo = [this](const QString &caption, const char *name) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto *edit = new QPlainTextEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->setMaximumHeight(110);
        box->addWidget(edit);
        return std::make_pair(box, edit);
    };
    auto [sizinBox, sizin] = memo(QStringLiteral("Mesajınız:"), "_sizin");
    auto [bizimBox, bizim] = memo(QStringLiteral("Siparişi Alanın Notu:"), "_bizim");
    _sizin = sizin;
    _bizim = bizim;
    bottom->addLayout(sizinBox, 2);
    bottom->addLayout(bizimBox, 2);

    // MakeTotalsGroup is given the addresses of the five label members so that it can set them;
    // ComputeBalanceTotals later writes into them.
    QLabel **totals[5] = {&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml};
    bottom->addWidget(MakeTotalsGroup(this, totals), 1);

    auto *buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    AddWindowButtons(buttons, {Button1, Button2});
    buttons->addStretch();
    bottom->addLayout(buttons);
    v->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(cxGrid2, &DataGrid::focusedRowChanged, this, &Tbakiyesiparisler::onFocusedRowChanged);
    // On each resize the column layout is applied again, with FitBalanceColumns as its fitting
    // step.
    connect(cxGrid2, &DataGrid::resized, this, [this] { ApplyColumnLayout(cxGrid2, this, [this] { FitBalanceColumns(); }); });

    // In embedded mode the Qt::Widget flag turns the dialog into a plain child widget, so the
    // close button and the legend, which the host already provides, are hidden.
    if (plan_.embedded) {
        setWindowFlags(Qt::Widget);
        Button1->hide();
        legendBox_->hide();
    }
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

void Tbakiyesiparisler::Goster() { PlaceDetailWindow(this, parentWidget(), 100, 150); }

// Fetches into a local table first, so a failing call leaves the grid and the old lines untouched.
// loading_ stops onFocusedRowChanged from fetching a footer for each focus change the reload
// causes.
void Tbakiyesiparisler::BakiyeAlalim()
{
    DataTable result;
    DirectCall(bagim_, [&](TServerMethods1Client &proxy) { result = proxy.BakiyelerVer2(bilgi_.CARINO()); });
    SetFloatDisplayFormats(result);
    loading_ = true;
    cxGrid2->beginReload();
    bakiyesepet = std::move(result);
    cxGrid2->endReload();
    // The reloaded grid focuses a line (the first when none kept the focus);
    // its order's footer is fetched once, by the totals below.
    if (bakiyesepet.rowCount() > 0 && cxGrid2->focusedSourceRow() < 0) cxGrid2->setFocusedSourceRow(0);
    loading_ = false;
    FitBalanceColumns();
    ComputeBalanceTotals();
}

void Tbakiyesiparisler::ComputeBalanceTotals()
{
    const OrderTotalTexts t = FormatOrderTotals(ComputeOrderTotals(bakiyesepet));
    aratoplaml->setText(t.toplam);
    indiriml->setText(t.indirim);
    nettutarl->setText(t.ara);
    vergil->setText(t.vergi);
    geneltoplaml->setText(t.genel);
    // The footer is refreshed last, for the line that has the focus now; this is the single footer
    // fetch after a reload.
    onFocusedRowChanged(cxGrid2->focusedSourceRow());
}

void Tbakiyesiparisler::onFocusedRowChanged(int sourceRow)
{
    // Focus changes during a reload are ignored; BakiyeAlalim triggers the fetch itself once the
    // reload ends.
    if (loading_) return;
    // When there is no focused line, or it lies beyond the table, the footer is reset to an empty
    // one so that no order's details stay on screen.
    if (sourceRow < 0 || std::size_t(sourceRow) >= bakiyesepet.rowCount()) {
        asagi = TSiparisDipAyrinti();
        ShowBalanceFooter();
        return;
    }
    // The order whose footer is shown is identified by the line's IDNO column.
    const qint32 idno = bakiyesepet.int32(std::size_t(sourceRow), QStringLiteral("IDNO"));
    ReportingErrors([&] { LoadBalanceFooter(asagi, idno); });
    ShowBalanceFooter();
}

void Tbakiyesiparisler::LoadBalanceFooter(TSiparisDipAyrinti &footer, qint32 orderId)
{
    // The footer is copied only when the answer is non-null; otherwise it keeps its previous
    // contents.
    DirectCall(bagim_, [&](TServerMethods1Client &proxy) {
        // The answer belongs to the proxy.
        if (const TSiparisDipAyrinti *dip = proxy.SiparisAytintisiDip(0, orderId)) footer.Kopyala(*dip);
    });
}

void Tbakiyesiparisler::ShowBalanceFooter()
{
    _sipdurun->setText(asagi.Durumu());
    _teslimcinsi->setText(asagi.TeslimCinsi());
    _kargocinsi->setText(asagi.KargoCinsi());
    _kargo->setText(asagi.Kargo());
    _veren->setText(asagi.Veren());
    _sizin->setPlainText(asagi.SizinMesaj());
    _bizim->setPlainText(asagi.BizimMesaj());
}

void Tbakiyesiparisler::FitBalanceColumns()
{
    // When the window has no screen yet, the primary screen is used; with neither, the width is 0
    // and IsWideWindow decides from that.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s ? s->geometry().width() : 0;
    if (IsWideWindow(screenWidth))
        cxGrid2->fitColumnsByWeight();
    else
        cxGrid2->fitColumnsToContent();
}

void Tbakiyesiparisler::Button2Click() { ExportGridWithDialog(cxGrid2); }

// ---------------------------------------------------------------- changes

// Marks an operation of the window as running; a release asked for in the
// meantime happens when it ends.
struct Tbakiyesiparisler::Operation {
    // Operations may nest: the counter goes up for each guard and down in its destructor, and only
    // the last guard to end carries out a pending release.
    explicit Operation(Tbakiyesiparisler &w) : window(w) { ++window.operations_; }
    ~Operation()
    {
        if (--window.operations_ == 0 && window.releasePending_) window.deleteLater();
    }
    Tbakiyesiparisler &window;
};

// Deleting the window while a click handler is still inside a modal dialog would destroy it under
// that handler. Instead, the visible child dialogs are rejected, so their exec returns and the
// handler unwinds. For example, if B2Click is waiting in the quantity dialog, that exec returns
// Rejected, B2Click returns, and ~Operation drops the count to 0 and calls deleteLater.
void Tbakiyesiparisler::ReleaseWhenIdle()
{
    hide();
    if (operations_ > 0) {
        releasePending_ = true;
        // Close what the running operation shows; it then ends and the
        // window goes.
        for (QDialog *d : findChildren<QDialog *>())
            if (d->isVisible()) d->reject();
        return;
    }
    deleteLater();
}

void Tbakiyesiparisler::AfterChange(bool ok, const QString &success, const QString &failure)
{
    // The lines are reloaded before the message appears, so the grid and totals show the server's
    // state by the time the user reads it; a failing reload is reported and the message is still
    // shown.
    ReportingErrors([this] { BakiyeAlalim(); });
    if (ok)
        ShowMessageBox(success, MsgKind::Information, MsgButton::Ok, 0, MsgButton::Ok, this);
    else if (!failure.isEmpty())
        ShowMessageBox(failure, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
    Q_EMIT changed(ok);
}

namespace {

// A change call's answer: true when the server said it was done; a refusal
// or a failing call is false (the log says why).
template <class F> bool ChangeDone(F &&call)
{
    try {
        // Only an answer of exactly 1 counts as done; 0 or any other code gives false. Only
        // exceptions derived from std::exception are caught here.
        return call() == 1;
    } catch (const std::exception &e) {
        qWarning("balance change refused: %s", e.what());
        return false;
    }
}

}  // namespace

void Tbakiyesiparisler::B1Click()
{
    // The guard is created before any dialog opens, so a release asked for during the confirmation
    // waits for this handler to end.
    const Operation running(*this);
    const int row = cxGrid2->focusedSourceRow();
    if (row < 0 || std::size_t(row) >= bakiyesepet.rowCount()) return;
    // Removal defaults to No, while the quantity change defaults to Yes.
    if (ShowMessageBox(kRemoveBalanceQuestion, MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, 0, MsgButton::No,
                       this) != kResultYes)
        return;
    const bool ok = ChangeDone([&] { return RemoveBalanceLine(row); });
    // Removing says nothing on success.
    AfterChange(ok, QString(), ok ? QString() : QStringLiteral("Bakiye silinemedi."));
}

qint32 Tbakiyesiparisler::RemoveBalanceLine(int row)
{
    const std::size_t r = std::size_t(row);
    qint32 result = 0;
    DirectCall(bagim_, [&](TServerMethods1Client &proxy) {
        // The server finds the line by its stock number, row number and stock movement number, and
        // also receives the ordered and remaining quantities and the barcode; each call gets a
        // fresh copy of the session info.
        result = proxy.BakiyeDuzenle(CopyOf(bilgi_), bakiyesepet.int32(r, QStringLiteral("STOK_STOKNO")),
                                     bakiyesepet.int32(r, QStringLiteral("SIRANO")),
                                     bakiyesepet.int32(r, QStringLiteral("STOKHAR_NO")),
                                     bakiyesepet.number(r, QStringLiteral("MIKTAR")),
                                     bakiyesepet.number(r, QStringLiteral("KALAN")),
                                     bakiyesepet.text(r, QStringLiteral("BARKOD")));
    });
    return result;
}

void Tbakiyesiparisler::B2Click()
{
    const Operation running(*this);
    const int row = cxGrid2->focusedSourceRow();
    if (row < 0 || std::size_t(row) >= bakiyesepet.rowCount()) return;
    const std::size_t r = std::size_t(row);
    if (ShowMessageBox(kChangeBalanceQuestion, MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, 0,
                       MsgButton::Yes, this) != kResultYes)
        return;
    Tbakiyedegistir d(this);
    d.barkod->setText(bakiyesepet.text(r, QStringLiteral("BARKOD")));
    d.adi->setText(bakiyesepet.text(r, QStringLiteral("ACIKLAMA")));
    d.finishkod->setText(bakiyesepet.text(r, QStringLiteral("FINISHKOD")));
    d.marka->setText(bakiyesepet.text(r, QStringLiteral("MARKA")));
    d.model->setText(bakiyesepet.text(r, QStringLiteral("MODEL")));
    // The quantity fields show their shortest forms, for example 12.0 as "12".
    d.alinansiparis->setText(Shortest(bakiyesepet.number(r, QStringLiteral("MIKTAR"))));
    d.teslimedilen->setText(Shortest(bakiyesepet.number(r, QStringLiteral("TESLIMEDILEN"))));
    d.eskibakiye->setText(Shortest(bakiyesepet.number(r, QStringLiteral("KALAN"))));
    d.elimizde->setText(DisplayText(bakiyesepet, r, QStringLiteral("ELDEKI")));
    // The seller's stock is for the sales staff's eyes only.
    d.showStockOnHand(ShowsStockOnHand(userType()));
    if (d.exec() != QDialog::Accepted) return;
    // The new quantity is a whole number; it is sent as a double for both quantity parameters.
    const int quantity = d.quantity();
    const bool ok = ChangeDone([&] { return ChangeBalanceQuantity(row, quantity); });
    AfterChange(ok, kBalanceChanged, kBalanceNotChanged);
}

qint32 Tbakiyesiparisler::ChangeBalanceQuantity(int row, int quantity)
{
    const std::size_t r = std::size_t(row);
    qint32 result = 0;
    DirectCall(bagim_, [&](TServerMethods1Client &proxy) {
        result = proxy.BakiyeDegistir(CopyOf(bilgi_), bakiyesepet.int32(r, QStringLiteral("STOK_STOKNO")),
                                      bakiyesepet.int32(r, QStringLiteral("SIRANO")),
                                      bakiyesepet.int32(r, QStringLiteral("STOKHAR_NO")), double(quantity),
                                      double(quantity), bakiyesepet.text(r, QStringLiteral("BARKOD")));
    });
    return result;
}

void Tbakiyesiparisler::F1Click()
{
    const Operation running(*this);
    // This check applies even when the action is hidden, so a trigger from elsewhere does nothing.
    if (!plan_.allowPriceChange) return;
    const int row = cxGrid2->focusedSourceRow();
    if (row < 0 || std::size_t(row) >= bakiyesepet.rowCount()) return;
    const std::size_t r = std::size_t(row);
    // The dialog receives the line's tax rate and starts with the current unit price and first
    // discount rate.
    Tfiyatdegistir d(this, bakiyesepet.number(r, QStringLiteral("KDV")));
    d._fiyat->setValue(bakiyesepet.number(r, QStringLiteral("BIRIMFIYAT")));
    d._iskonto->setValue(bakiyesepet.number(r, QStringLiteral("INDIRIMORANI1")));
    if (d.exec() != QDialog::Accepted) return;
    const double fiyat = d._fiyat->value();
    const double ind = d._iskonto->value();
    const bool ok = ChangeDone([&] { return ChangeBalancePrice(row, fiyat, ind); });
    AfterChange(ok, kPriceChanged, kPriceNotChanged);
}

qint32 Tbakiyesiparisler::ChangeBalancePrice(int row, double fiyat, double ind)
{
    const std::size_t r = std::size_t(row);
    // The line's ordered quantity is sent for both quantity parameters, and 0 takes the place of
    // the stock number.
    const double miktar = bakiyesepet.number(r, QStringLiteral("MIKTAR"));
    qint32 result = 0;
    DirectCall(bagim_, [&](TServerMethods1Client &proxy) {
        result = proxy.BakiyeFiyatDegistir(CopyOf(bilgi_), 0, bakiyesepet.int32(r, QStringLiteral("SIRANO")),
                                           bakiyesepet.int32(r, QStringLiteral("STOKHAR_NO")), miktar, miktar,
                                           bakiyesepet.text(r, QStringLiteral("BARKOD")), fiyat, ind);
    });
    return result;
}

// ---------------------------------------------------------------- openers

void ShowBalancesModal(QWidget *owner, DSConnection &bagim, const TSonucBilgisi &bilgi)
{
    // A loading failure is reported and the window still opens, possibly empty; Goster places it
    // relative to its parent.
    Tbakiyesiparisler window(owner, bagim, bilgi, BalanceOpener::PreviousOrders);
    ReportingErrors([&] { window.BakiyeAlalim(); });
    window.Goster();
    window.exec();
}

void ShowConsoleBalancesModal(QWidget *owner, DSConnection &bag, const TSonucBilgisi &bilgim, qint32 carino)
{
    // The copy carries the console's account number instead of the caller's, so the caller's info
    // is left unchanged. It is declared before the window, so it is destroyed after it.
    std::unique_ptr<TSonucBilgisi> copy = CopyOf(bilgim);
    copy->setCARINO(carino);
    Tbakiyesiparisler window(owner, bag, *copy, BalanceOpener::Console);
    ReportingErrors([&] { window.BakiyeAlalim(); });
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

}  // namespace tarsel
