/*
 * Owns the statement page placed in "Cari Ekstre" and manages the balances window embedded in
 * "Bakiyeler", both driven by the page control's pageShown and pageHidden signals. The balances
 * window is built fresh on each show and handed to ReleaseWhenIdle on each hide. A QPointer tracks
 * it, so a window deleted elsewhere reads as null.
 */
#include "app/installstatement.h"

#include "app/mainwindow.h"
#include "controls/pagecontrol.h"
#include "history/bakiyesiparisler.h"
#include "history/statementpage.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"

#include <QLayout>

namespace tarsel {

StatementScreens::StatementScreens(TForm1 &f) : QObject(&f), form_(f)
{
    statement = new StatementPage(f.bagc, f.sbilgi, f.sccariekstre);
    statement->setBusyIndicator(f.gifekstre);
    statement->setMovementMenu(f.popekstre, f.H1);
    // Zero margins let the page fill the tab.
    f.sccariekstre->layout()->setContentsMargins(0, 0, 0, 0);
    f.sccariekstre->layout()->addWidget(statement);
    f.sTabbakiyeler->layout()->setContentsMargins(0, 0, 0, 0);

    connect(f.sPageControl1, &PageControl::pageShown, this, [this](QWidget *page) {
        if (page == form_.sccariekstre) statement->sccariekstreShow();
        if (page == form_.sTabbakiyeler) sTabbakiyelerShow();
    });
    connect(f.sPageControl1, &PageControl::pageHidden, this, [this](QWidget *page) {
        if (page == form_.sTabbakiyeler) sTabbakiyelerHide();
    });
}

void StatementScreens::sTabbakiyelerShow()
{
    // A second show with no hide in between releases the old window first, so the tab never holds
    // two.
    if (benimbakiyesiparisler) sTabbakiyelerHide();
    auto *w = new Tbakiyesiparisler(form_.sTabbakiyeler, form_.bagc, form_.sbilgi, BalanceOpener::Tab);
    benimbakiyesiparisler = w;
    form_.sTabbakiyeler->layout()->addWidget(w);
    w->show();
    // The fetch starts after the window is already in the tab and visible. Its errors are reported
    // here rather than escaping into the page control's signal.
    ReportingErrors([w] { w->BakiyeAlalim(); });
}

void StatementScreens::sTabbakiyelerHide()
{
    if (Tbakiyesiparisler *w = benimbakiyesiparisler.data()) {
        form_.sTabbakiyeler->layout()->removeWidget(w);
        w->ReleaseWhenIdle();
    }
    benimbakiyesiparisler = nullptr;
}

StatementScreens *InstallStatement(TForm1 &form) { return new StatementScreens(form); }

}  // namespace tarsel
