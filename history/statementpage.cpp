/*
 * Builds the statement tab's grid over EKSTRE and keeps it current. sccariekstreShow hands
 * RunRemoteCall a snapshot of the session. LoadStatement fetches CariEkstreVer into EKSTRE on a
 * private copy of the connection. The continuation then computes the running balance and the money
 * formats before the grid reads the table again. A double click or H1 (once setMovementMenu wires
 * it) goes through H1Click, which picks ShowInvoice or ShowCollection from the movement's TURADI;
 * those fetch on the main connection and open the document window modally.
 */
#include "history/statementpage.h"

#include "grid/datagrid.h"
#include "history/documentwindows.h"
#include "history/historycolumns.h"
#include "history/historylogic.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/messagebox.h"
#include "util/money.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>

namespace tarsel {

StatementPage::StatementPage(DSConnection &bagc, TSonucBilgisi &sbilgi, QWidget *parent)
    : QWidget(parent), bagc_(bagc), sbilgi_(sbilgi)
{
    setObjectName(QStringLiteral("StatementPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    cxGrid5 = new DataGrid(this);
    cxGrid5->setObjectName(QStringLiteral("cxGrid5"));
    GridOptions o;
    o.rowHeight = 40;
    o.headerHeight = 40;
    o.showFooter = true;
    o.sorting = false;  // the running balance follows the server's order
    cxGrid5->setOptions(o);
    cxGrid5->setColumns(StatementColumns());
    // Footer totals of the debit and credit columns.
    cxGrid5->setFooterSummaries({GridSummary::sum(QStringLiteral("BORC")), GridSummary::sum(QStringLiteral("ALACAK"))});
    cxGrid5->setTable(&EKSTRE);
    v->addWidget(cxGrid5);
    // H1Click runs inside ReportingErrors, so a failing server call is handled there instead of
    // escaping the slot.
    connect(cxGrid5, &DataGrid::rowDoubleClicked, this, [this](int) { ReportingErrors([this] { H1Click(); }); });
}

void StatementPage::setMovementMenu(QMenu *popekstre, QAction *H1)
{
    // Either argument may be null; that part is simply not wired, and H1 is enabled only when it
    // gets connected.
    if (popekstre) cxGrid5->setContextMenu(popekstre);
    if (H1) {
        H1->setEnabled(true);
        connect(H1, &QAction::triggered, this, [this] { ReportingErrors([this] { H1Click(); }); });
    }
}

// True while a load into EKSTRE runs; sccariekstreShow then starts nothing and returns false.
bool StatementPage::loading() const { return IsLoadRunning(&EKSTRE); }

bool StatementPage::sccariekstreShow()
{
    // The background call reads this snapshot, not the live record, which may change while it
    // runs. The lambda holds the shared_ptr, so the snapshot lives until the call ends.
    std::shared_ptr<const TSonucBilgisi> session(CopyOf(sbilgi_));
    TabLoad load;
    load.table = &EKSTRE;
    load.busy = busy_.data();
    load.grid = cxGrid5;
    // beginReload here and endReload in attach bracket the replacement of EKSTRE, so the grid does
    // not read the table in between.
    load.detach = [g = cxGrid5] { g->beginReload(); };
    load.attach = [this] {
        // The balance pass and the money format run here, on the
        // user-interface thread, before the view reads the table again.
        ComputeRunningBalance(EKSTRE);
        SetFloatDisplayFormats(EKSTRE);
        cxGrid5->endReload();
    };
    return RunRemoteCall(
        load, [this, session] { return LoadStatement(*session); },
        [this](bool failed) {
            // The box shows only on failure; loadFinished is emitted in both cases.
            if (failed)
                ShowMessageBox(kConnectionFailedMessage, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok);
            Q_EMIT loadFinished(failed);
        });
}

bool StatementPage::LoadStatement(const TSonucBilgisi &session)
{
    // Any error on the way (the opening, the call) is a failed load.
    return GuardedCall(
        bagc_,
        [&](TServerMethods1Client &proxy) {
            // Fetched into a local first, so EKSTRE is replaced only when the call returned
            // without throwing.
            DataTable result = proxy.CariEkstreVer(session.CARINO());
            EKSTRE = std::move(result);
        },
        /*reportFailure=*/false, /*usePrivateCopy=*/true);
}

void StatementPage::H1Click()
{
    const int row = cxGrid5->focusedSourceRow();
    // No focused row gives -1; a row past the end can remain after a reload. Both do nothing.
    if (row < 0 || std::size_t(row) >= EKSTRE.rowCount()) return;
    const QString turadi = EKSTRE.text(std::size_t(row), QStringLiteral("TURADI"));
    const qint32 idno = EKSTRE.int32(std::size_t(row), QStringLiteral("IDNO"));
    // Movement kinds mapped to None have no document to open.
    switch (DocumentKindOf(turadi)) {
    case DocumentKind::Invoice: ShowInvoice(idno); break;
    case DocumentKind::Collection: ShowCollection(idno); break;
    case DocumentKind::None: break;
    }
}

void StatementPage::ShowInvoice(qint32 idno)
{
    // The window is owned here and destroyed when exec() returns.
    auto window = std::make_unique<Tayrinti_fatura>(this->window());
    const qint32 carino = sbilgi_.CARINO();
    // Each part on the main connection, reporting a failure to open it;
    // the window opens all the same, empty.
    UnguardedCall(
        bagc_, [&](TServerMethods1Client &proxy) { window->fatura = proxy.FaturaGetir(carino, idno); },
        /*reportFailure=*/true, /*usePrivateCopy=*/false);
    UnguardedCall(
        bagc_, [&](TServerMethods1Client &proxy) { window->alt = proxy.FaturaAltGetir(idno); },
        /*reportFailure=*/true, /*usePrivateCopy=*/false);
    PlaceDetailWindow(window.get(), this, 80, 150);
    window->EnIyile();
    window->exec();
}

void StatementPage::ShowCollection(qint32 idno)
{
    auto window = std::make_unique<Tayrinti_tahsilat>(this->window(), bagc_);
    qint32 sirano = 0;
    UnguardedCall(
        bagc_,
        [&](TServerMethods1Client &proxy) {
            DataTable tah = proxy.Tahsilat(idno);
            sirano = proxy.SanalposSiranoVer(idno);
            // TAH is set only after both calls have returned, so the window never gets a
            // collection table without its sirano.
            window->TAH = std::move(tah);
        },
        /*reportFailure=*/true, /*usePrivateCopy=*/false);
    window->sirano = sirano;
    PlaceDetailWindow(window.get(), this, 80, 150);
    window->EnIyile();
    window->exec();
}

}  // namespace tarsel
