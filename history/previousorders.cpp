/*
 * Shows the current account's previous orders and wires the entries that open details, histories,
 * balances and reports. PreviousOrdersPage owns the table ONCEKILER and the grid cxGrid3 bound to
 * it; ShowTab runs the fetch through RunRemoteCall, where the background function fills a shared
 * Answer, attach moves it into the table between the grid's beginReload and endReload, and the
 * last callback resizes columns and emits loadFinished. PreviousOrdersScreen puts the page into
 * the host's tab, forwards double-clicks and menu actions to its click handlers through
 * ReportingErrors, and starts a reload each time that tab is shown.
 */
#include "history/previousorders.h"

#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "history/ayrintisiparis.h"
#include "history/historycolumns.h"
#include "history/historywidgets.h"
#include "history/raporform.h"
#include "history/tumsiparisler.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"
#include "util/money.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <QtDebug>

#include <memory>

namespace tarsel {

// ---------------------------------------------------------------- the tab

PreviousOrdersPage::PreviousOrdersPage(DSConnection &bagc, TSonucBilgisi &sbilgi, QWidget *parent)
    : QWidget(parent), bagc_(bagc), sbilgi_(sbilgi)
{
    setObjectName(QStringLiteral("PreviousOrdersPage"));
    cxGrid3 = MakeHistoryGrid(this, QStringLiteral("cxGrid3"), PreviousOrderColumns(), {}, &ONCEKILER);
    // With no summaries MakeHistoryGrid leaves the footer off, so the options are read back and
    // changed afterwards.
    GridOptions o = cxGrid3->options();
    o.showFooter = true;  // a footer row without summaries
    cxGrid3->setOptions(o);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(cxGrid3);
    // A double-click is re-emitted as rowEntered with the table row index.
    connect(cxGrid3, &DataGrid::rowDoubleClicked, this, &PreviousOrdersPage::rowEntered);
}

// Asks the shared load registry whether a load for this table is still running.
bool PreviousOrdersPage::loading() const { return IsLoadRunning(&ONCEKILER); }

bool PreviousOrdersPage::ShowTab()
{
    // The account number is taken when the load starts; attach compares it with the current one.
    const qint32 carino = sbilgi_.CARINO();
    // What the background part hands over: the rows, once they arrived.
    // The background part touches nothing but this.
    struct Answer {
        DataTable rows;
        bool arrived = false;
    };
    // Shared because the background function and attach each hold it; it is freed once the last of
    // them is gone.
    auto answer = std::make_shared<Answer>();
    TabLoad load;
    load.table = &ONCEKILER;
    load.busy = busy_.data();
    load.grid = cxGrid3;
    load.detach = [this] { cxGrid3->beginReload(); };
    load.attach = [this, answer, carino] {
        // Rows of an account that is no longer the working one are dropped.
        if (carino != sbilgi_.CARINO()) ONCEKILER.clearRows();
        else if (answer->arrived) ONCEKILER = std::move(answer->rows);
        cxGrid3->endReload();
    };
    // The background function captures the connection and the shared answer, not the page.
    DSConnection &bagc = bagc_;
    return RunRemoteCall(
        load,
        [&bagc, answer, carino] {
            QString error;
            const bool failed = GuardedCall(
                bagc,
                [&](TServerMethods1Client &proxy) {
                    answer->rows = proxy.OncekiSiparisler(carino);
                    SetFloatDisplayFormats(answer->rows);
                },
                /*reportFailure=*/false, /*usePrivateCopy=*/true, &error);
            if (failed && !error.isEmpty()) qWarning("OncekiSiparisler: %s", qPrintable(error));
            // The same flag is returned, which RunRemoteCall passes to the last callback as
            // `failed`.
            answer->arrived = !failed;
            return failed;
        },
        [this](bool failed) {
            // Columns are fitted to the new content first; the two note columns are then set to
            // kOrderNoteWidth, overriding their fitted widths.
            cxGrid3->fitColumnsToContent();
            cxGrid3->setColumnWidth(QStringLiteral("VERENINNOTU"), kOrderNoteWidth);
            cxGrid3->setColumnWidth(QStringLiteral("ALANNOTU"), kOrderNoteWidth);
            Q_EMIT loadFinished(failed);
        });
}

qint32 PreviousOrdersPage::focusedOrder() const
{
    const int row = cxGrid3->focusedSourceRow();
    // No focused row, or a row past the table's end, gives 0.
    if (row < 0 || std::size_t(row) >= ONCEKILER.rowCount()) return 0;
    return ONCEKILER.int32(std::size_t(row), QStringLiteral("IDNO"));
}

// ---------------------------------------------------------------- the screen

namespace {

void Bind(QAction *action, QObject *context, std::function<void()> handler)
{
    // A missing action is skipped; an existing one is enabled and each trigger runs the handler
    // through ReportingErrors.
    if (!action) return;
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, context, [handler] { ReportingErrors(handler); });
}

}  // namespace

PreviousOrdersScreen::PreviousOrdersScreen(const PreviousOrdersHost &host, QObject *parent)
    : QObject(parent), host_(host)
{
    // The page is parented to the host's tab, which may be null; only an existing tab gets the
    // page into its layout.
    page = new PreviousOrdersPage(*host_.bagc, *host_.sbilgi, host_.tab);
    if (host_.tab) {
        QLayout *layout = host_.tab->layout();
        // A tab without a layout gets a vertical one so the page fills it.
        if (!layout) layout = new QVBoxLayout(host_.tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }
    page->setBusyIndicator(host_.gifoncekiler);
    if (host_.poponceki) page->cxGrid3->setContextMenu(host_.poponceki);
    connect(page, &PreviousOrdersPage::rowEntered, this, [this] { ReportingErrors([this] { S1Click(); }); });

    Bind(host_.S1, this, [this] { S1Click(); });
    Bind(host_.T1, this, [this] { T1Click(); });
    if (host_.SipariBakiyeleriniz1) {
        // Starts disabled; only a non-empty opener given to setBalancesOpener enables it.
        host_.SipariBakiyeleriniz1->setEnabled(false);
        connect(host_.SipariBakiyeleriniz1, &QAction::triggered, this,
                [this] { ReportingErrors([this] { SipariBakiyeleriniz1Click(); }); });
    }
    // Every tab change reaches pageShown, which reacts only to this screen's tab.
    if (host_.tabs) connect(host_.tabs, &PageControl::pageShown, this, &PreviousOrdersScreen::pageShown);
}

PreviousOrdersScreen::~PreviousOrdersScreen() = default;

void PreviousOrdersScreen::setBalancesOpener(std::function<void()> opener)
{
    openBalances_ = std::move(opener);
    if (host_.SipariBakiyeleriniz1) host_.SipariBakiyeleriniz1->setEnabled(bool(openBalances_));
}

void PreviousOrdersScreen::pageShown(QWidget *shown)
{
    if (shown == host_.tab) ReportingErrors([this] { soncekiShow(); });
}

// ShowTab's result is not used: a show during a running load starts nothing new.
void PreviousOrdersScreen::soncekiShow() { page->ShowTab(); }

void PreviousOrdersScreen::S1Click()
{
    // Without a focused row no detail window is opened.
    if (page->cxGrid3->focusedSourceRow() < 0) return;
    ShowOrderDetail(host_.window, *host_.bagc, host_.sbilgi->CARINO(), page->focusedOrder());
}

void PreviousOrdersScreen::SipariBakiyeleriniz1Click()
{
    if (openBalances_) openBalances_();
}

// Stock number 0 stands for every item, as the T1 entry's header comment states.
void PreviousOrdersScreen::T1Click() { OpenOrderHistory(0); }

void PreviousOrdersScreen::OpenOrderHistory(qint32 stokno)
{
    tarsel::OpenOrderHistory(host_.window, *host_.bagc, *host_.sbilgi, stokno);
}

void PreviousOrdersScreen::R1Click() { OpenReports(host_.window, *host_.bagc, *host_.sbilgi); }

}  // namespace tarsel
