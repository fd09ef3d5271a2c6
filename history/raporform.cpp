/*
 * Implements the modal reports dialog: two date pickers, a "Göster" button and two tab pages, each
 * with a grid over its own table, siparis or stok. Button1Click picks the loader by the current
 * page; both loaders go through load, which empties the table, reopens the window's own
 * connection, runs the fetch synchronously and moves the result, reshaped to the report's fixed
 * columns, into the table. OpenReports builds the dialog on a clone of the connection's
 * description, maximises it and runs it modally.
 */
#include "history/raporform.h"

#include "grid/datagrid.h"
#include "history/consolelogic.h"
#include "history/historycolumns.h"
#include "history/historylogic.h"
#include "history/historywidgets.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/messagebox.h"
#include "util/money.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarsel {

namespace {

// The flat grid look of the reports.
GridTheme FlatTheme()
{
    // Only these six colours differ from a default GridTheme.
    GridTheme t;
    t.headerColor = QColor(0xf2, 0xf2, 0xf2);
    t.footerColor = QColor(0xf2, 0xf2, 0xf2);
    t.groupRowColor = QColor(0xe4, 0xea, 0xf2);
    t.groupFooterColor = QColor(0xf7, 0xf7, 0xf7);
    t.contentOddColor = QColor(0xfa, 0xfa, 0xfa);
    t.gridLineColor = QColor(0xe3, 0xe3, 0xe3);
    return t;
}

QDateEdit *DatePicker(QWidget *parent, const char *name)
{
    // Both pickers start at today's date, so an untouched range covers one day.
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setMinimumWidth(140);
    return d;
}

}  // namespace

Traporform::Traporform(std::unique_ptr<DSConnection> bag, const TSonucBilgisi &sbilgi, QWidget *owner)
    : QDialog(owner), bag_(std::move(bag)), sbilgi_(sbilgi)
{
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tarihler"), this));
    tarih1 = DatePicker(this, "tarih1");
    tarih2 = DatePicker(this, "tarih2");
    Button1 = new QPushButton(QStringLiteral("Göster"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(110, 32);
    Button1->setAutoDefault(false);
    top->addWidget(tarih1);
    top->addWidget(tarih2);
    top->addWidget(Button1);
    top->addStretch(1);
    v->addLayout(top);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    tabsiparis = new QWidget;
    tabsiparis->setObjectName(QStringLiteral("tabsiparis"));
    tabstok = new QWidget;
    tabstok->setObjectName(QStringLiteral("tabstok"));
    pages->addTab(tabsiparis, QStringLiteral("Alınan Siparişler"));
    pages->addTab(tabstok, QStringLiteral("Satılan Stoklar"));
    v->addWidget(pages, 1);

    // The tables start empty but with the report's fixed columns, so each grid has its columns
    // before the first fetch.
    siparis = CopyIntoFixedColumns(DataTable(), ReceivedOrdersSpec());
    stok = CopyIntoFixedColumns(DataTable(), SoldStocksSpec());
    gridSiparis = MakeHistoryGrid(tabsiparis, QStringLiteral("cxGrid1"), ReceivedOrdersColumns(),
                                  {GridSummary::sum(QStringLiteral("TUTAR")), GridSummary::count(QStringLiteral("TARIH"))},
                                  &siparis, GridWidth::Fill);
    gridStok = MakeHistoryGrid(tabstok, QStringLiteral("cxGrid2"), SoldStocksColumns(),
                               {GridSummary::sum(QStringLiteral("MIKTAR")), GridSummary::sum(QStringLiteral("NETTUTAR")),
                                GridSummary::sum(QStringLiteral("TLVERGI")), GridSummary::sum(QStringLiteral("TUTAR"))},
                               &stok, GridWidth::Fill);
    for (DataGrid *g : {gridSiparis, gridStok}) {
        GridOptions o = g->options();
        // Only the received-orders grid shows the row indicator.
        o.rowIndicator = g == gridSiparis;
        g->setOptions(o);
        g->setTheme(FlatTheme());
        // MakeHistoryGrid made each tab page the grid's parent; the page gets a margin-free layout
        // that holds the grid.
        auto *l = new QVBoxLayout(g->parentWidget());
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(g);
    }
    // Received orders are grouped by SATICIADI, each group with the sum of TUTAR and the count of
    // TARIH.
    gridSiparis->setGrouping(QStringLiteral("SATICIADI"),
                             {GridSummary::sum(QStringLiteral("TUTAR")), GridSummary::count(QStringLiteral("TARIH"))});
    connect(Button1, &QPushButton::clicked, this, [this] { ReportingErrors([this] { Button1Click(); }); });
}

Traporform::~Traporform() = default;

void Traporform::Button1Click()
{
    // Any page other than tabsiparis loads the sold stocks.
    if (pages->currentWidget() == tabsiparis) LoadReceivedOrders();
    else LoadSoldStocks();
}

bool Traporform::load(DataTable &table, DataGrid *grid, const std::vector<DataTable::ColumnSpec> &spec,
                      const std::function<DataTable(TServerMethods1Client &, double, double)> &fetch)
{
    // The earlier range's rows go first: whatever happens, they are not
    // shown as the answer for this range.
    grid->beginReload();
    // The table becomes an empty one with the spec's columns, between the grid's reload calls, so
    // the grid never reads a table being replaced.
    table = CopyIntoFixedColumns(DataTable(), spec);
    grid->endReload();

    // The connection is closed and reopened for every fetch; when it cannot be opened an error box
    // is shown and the table stays empty.
    bag_->Close();
    if (!OpenConnectionWithRetry(*bag_, /*reportFailure=*/false)) {
        ShowMessageBox(kConnectionFailedMessage, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
        return false;
    }
    const double from = DayNumber(tarih1->date());
    const double to = DayNumber(tarih2->date());
    DataTable result;
    try {
        {
            // The proxy lives only in this block, so it is gone before the connection is closed.
            TServerMethods1Client proxy(*bag_);
            result = fetch(proxy, from, to);
        }
        bag_->Close();
    } catch (...) {
        bag_->Close();
        throw;  // the server's own text, through the general error report
    }
    // Reshaped to the spec's columns, so the table keeps the same column set the grid was built
    // with.
    DataTable fixed = CopyIntoFixedColumns(result, spec);
    SetFloatDisplayFormats(fixed);
    // The window is disabled while the table is swapped in and enabled again after endReload.
    setEnabled(false);
    grid->beginReload();
    table = std::move(fixed);
    grid->endReload();
    setEnabled(true);
    // A grouped grid is shown collapsed; only an ungrouped grid with rows gets its first row
    // focused.
    if (grid->isGrouped()) grid->collapseAllGroups();
    if (table.rowCount() > 0 && !grid->isGrouped()) grid->setFocusedSourceRow(0);
    return true;
}

bool Traporform::LoadReceivedOrders()
{
    return load(siparis, gridSiparis, ReceivedOrdersSpec(), [this](TServerMethods1Client &p, double a, double b) {
        // The server gets a copy of the session data and the two day numbers as given, with no
        // ordering of from and to.
        return p.RaporAlinanSiparisler(CopyOf(sbilgi_), a, b);
    });
}

bool Traporform::LoadSoldStocks()
{
    return load(stok, gridStok, SoldStocksSpec(), [this](TServerMethods1Client &p, double a, double b) {
        return p.RaporEnCokSatilanStoklar(CopyOf(sbilgi_), a, b);
    });
}

void OpenReports(QWidget *owner, const DSConnection &bagc, const TSonucBilgisi &sbilgi)
{
    // The dialog owns the cloned connection, so the main connection is not used for its fetches;
    // exec blocks until it closes.
    Traporform window(bagc.CloneDescription(), sbilgi, owner);
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

}  // namespace tarsel
